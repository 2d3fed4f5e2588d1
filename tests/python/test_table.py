"""The package's functions as the operation table makes them: signatures,
docstrings, the stub, the range checks naming the keyword, and kernel calls
that run side by side in threads."""
import ast
import inspect
import os
import threading

import numpy as np
import pytest

import ordwell
from ordwell import _operations, batch
from conftest import BUILD, pattern

SOURCE = os.path.join(os.path.dirname(__file__), "..", "..")


def test_each_function_has_its_rows_signature_and_docstring():
    P = inspect.Parameter
    signature = inspect.signature(ordwell.filter)
    assert [(p.name, p.kind, p.default) for p in signature.parameters.values()] == [
        ("image", P.POSITIONAL_OR_KEYWORD, P.empty), ("operator", P.POSITIONAL_OR_KEYWORD, P.empty),
        ("rect", P.KEYWORD_ONLY, None), ("threads", P.KEYWORD_ONLY, 0)]
    assert str(inspect.signature(ordwell.map)) == ("(image, *, stretch=None, equalize=False, gamma=None, usage=None, "
                                                   "invert=False, lut=None, apply=False, rect=None, threads=0)")
    assert str(inspect.signature(ordwell.combine)) == "(op, src, dst, *, threads=0)"
    assert str(inspect.signature(ordwell.profile)) == "(image, start, end)"
    for row in _operations.ROWS:
        if not row["python"]:
            continue
        function = getattr(ordwell, row["name"])
        doc = inspect.getdoc(function)
        assert doc.startswith(row["name"] + "(") and "ordwell " + row["command"] in doc, row["name"]
        for arg in row["args"]:
            if arg["help"]:
                assert arg["help"] in doc, (row["name"], arg["name"])
    with pytest.raises(TypeError):
        ordwell.filter(ordwell.Image(pattern(8, 8, 1)), "median", (1, 1, 5, 5))   # rect is keyword-only


def test_star_import_hides_no_builtin():
    space = {}
    exec("from ordwell import *", space)
    assert "map" not in space and "filter" not in space and "reduce" in space
    assert callable(ordwell.map) and callable(ordwell.filter)
    assert set(batch.OPERATIONS) == {"convert"} | {row["name"] for row in _operations.ROWS if row["python"]}


def test_the_stub_names_what_the_package_holds():
    with open(os.path.join(SOURCE, "python", "ordwell", "__init__.pyi")) as f:
        stub = ast.parse(f.read())
    functions = {node.name: node for node in stub.body if isinstance(node, ast.FunctionDef)}
    for name in ordwell.__all__ + ["map", "filter"]:
        if name in ("Image", "Profile", "Error", "OrdwellWarning"):
            continue
        assert name in functions, name
        if name not in ("read", "write"):
            real = inspect.signature(getattr(ordwell, name)).parameters
            args = functions[name].args
            stubbed = [a.arg for a in args.args + args.kwonlyargs + ([args.kwarg] if args.kwarg else [])]
            assert stubbed == list(real), name
    assert "map" not in ordwell.__all__


# (call, the keyword its ValueError names)
BAD = [
    (lambda i: ordwell.scale(i, 70000, 5), "width"),
    (lambda i: ordwell.scale(i, 5, -1), "height"),
    (lambda i: ordwell.reduce(i, 5), "level"),
    (lambda i: ordwell.filter(i, "blur"), "operator"),
    (lambda i: ordwell.filter(i, "median", rect=(0, 0, 99999, 4)), "rect"),
    (lambda i: ordwell.combine("nand", i, i), "op"),
    (lambda i: ordwell.histogram(i, rect=(1, 2, 3)), "rect"),
    (lambda i: ordwell.map(i, stretch=(9, 9)), "stretch"),
    (lambda i: ordwell.map(i, usage=(0, 40000)), "usage"),
    (lambda i: ordwell.map(i, gamma=float("nan")), "gamma"),
    (lambda i: ordwell.map(i, stretch=(0, 9), equalize=True), "stretch and equalize"),
    (lambda i: ordwell.profile(i, (1, 2, 3), (4, 4)), "start"),
    (lambda i: ordwell.render(i, cell=3), "cell"),
]


@pytest.mark.parametrize("call,keyword", BAD, ids=[k for _, k in BAD])
def test_bad_values_name_their_keyword(workdir, call, keyword):
    with pytest.raises(ValueError) as raised:
        call(ordwell.Image(pattern(8, 8, 9)))
    assert str(raised.value).startswith(keyword + " ")


@pytest.mark.parametrize("call", [
    lambda i: ordwell.scale(i, "ten", 5),
    lambda i: ordwell.reduce(i, 1.5),
    lambda i: ordwell.map(i, gamma="0.5"),
    lambda i: ordwell.filter(i, 7),
])
def test_values_of_the_wrong_kind_are_type_errors(call):
    with pytest.raises(TypeError):
        call(ordwell.Image(pattern(8, 8, 9)))


def test_arrays_and_numpy_numbers_are_taken(workdir):
    pixels = pattern(30, 20, 4)
    assert (ordwell.mirror(pixels).pixels == pixels[:, ::-1]).all()
    assert ordwell.scale(pixels, np.int64(15), np.uint16(10)).width == 15
    assert ordwell.histogram(pixels, rect=np.array([0, 0, 5, 5])).sum() == 25


def test_threads_filtering_at_once_give_the_sequential_results():
    images = [ordwell.Image(pattern(400, 300, seed)) for seed in range(8)]
    operators = ["median", "sobel", "gaussian", "prewitt"]
    jobs = [(image, operators[k % len(operators)]) for k, image in enumerate(images)]
    expected = [np.array(ordwell.filter(image, op).pixels) for image, op in jobs]
    got = [None] * len(jobs)
    start = threading.Barrier(len(jobs))

    def work(k):
        start.wait()
        for _ in range(3):
            got[k] = np.array(ordwell.filter(*jobs[k]).pixels)

    threads = [threading.Thread(target=work, args=(k,)) for k in range(len(jobs))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for k in range(len(jobs)):
        assert (got[k] == expected[k]).all(), jobs[k][1]


def test_a_kernel_call_lets_other_threads_run():
    # While one thread is inside the kernel another holds the GIL and still
    # gets through: a call that kept the GIL would leave it waiting.
    big = ordwell.Image(pattern(1024, 1024, 3))
    inside = threading.Event()
    counted = []

    def python_work():
        inside.wait()
        n = 0
        while worker.is_alive():
            n += 1
        counted.append(n)

    def kernel_work():
        inside.set()
        for _ in range(20):
            ordwell.filter(big, "median")

    worker = threading.Thread(target=kernel_work)
    spinner = threading.Thread(target=python_work)
    spinner.start()
    worker.start()
    worker.join()
    spinner.join()
    assert counted[0] > 1000


def test_threaded_operations_take_threads_and_give_the_same_result():
    image = ordwell.Image(pattern(200, 150, 6))
    for name in ("filter", "mirror", "map", "histogram", "combine"):
        assert "threads" in inspect.signature(getattr(ordwell, name)).parameters, name
    assert "threads" not in inspect.signature(ordwell.profile).parameters
    one = ordwell.filter(image, "median", threads=1).pixels
    for threads in (0, 2, np.int64(7)):
        assert (ordwell.filter(image, "median", threads=threads).pixels == one).all()
    with pytest.raises(ValueError, match="^threads "):
        ordwell.mirror(image, threads=-1)
    with pytest.raises(TypeError):
        ordwell.mirror(image, threads=1.5)
