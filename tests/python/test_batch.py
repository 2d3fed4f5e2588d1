"""Batches on a local cluster of two worker processes: the command line's
outputs, failures with their messages, and a worker killed mid-run."""
import os
import signal

import numpy as np
import pytest

import ordwell
from ordwell import batch
from conftest import EXE, palette_image, pattern, run_cli

distributed = pytest.importorskip("distributed")

FORMATS = [".pgm", ".pcx", ".png", ".mtx"]
DAMAGED = {
    17: b"\x0a\x05\x01\x08" + b"\xff" * 20,       # a PCX header and nothing else
    58: b"\x89PNG\r\n\x1a\n\x00\x00",             # a PNG cut after its signature
    104: b"P5\n0 0\n255\n",                       # a PGM without pixels
}


@pytest.fixture(scope="module")
def archive(tmp_path_factory):
    """200 files of mixed formats, three damaged, and what the command line makes of each."""
    root = tmp_path_factory.mktemp("archive")
    files = []
    for i in range(200):
        ext = FORMATS[i % 4]
        path = root / f"frame{i:03d}{ext}"
        if i in DAMAGED:
            path.write_bytes(DAMAGED[i])
        else:
            width, height = (512, 480) if ext == ".mtx" else (40 + i % 9, 30 + i % 7)
            image = palette_image(width, height, i) if ext in (".pcx", ".png") else ordwell.Image(pattern(width, height, i))
            ordwell.write(image, path)
        files.append(str(path))
    expected = root / "expected"
    expected.mkdir()
    messages = {}
    for f in files:
        status, _, err = run_cli("filter", f, expected / os.path.basename(f), "median", cwd=root)
        if status:
            messages[f] = err.splitlines()[-1].removeprefix("ordwell: ")
    assert len(messages) == 3, messages
    return root, files, expected, messages


def same_outputs(out_dir, expected):
    made = sorted(n for n in os.listdir(out_dir) if not n.startswith("."))
    assert made == sorted(os.listdir(expected))
    for name in made:
        assert (out_dir / name).read_bytes() == (expected / name).read_bytes(), name


def test_read_stack_is_lazy_and_checks_the_frames_size(tmp_path):
    frames = [pattern(30, 20, i) for i in range(5)]
    paths = []
    for i, f in enumerate(frames):
        paths.append(tmp_path / f"f{i}.pgm")
        ordwell.write(ordwell.Image(f), paths[-1])
    stack = batch.read_stack(paths)
    assert stack.shape == (5, 20, 30) and stack.dtype == np.uint8
    assert (stack.compute(scheduler="sync") == np.stack(frames)).all()
    ordwell.write(ordwell.Image(pattern(31, 20, 9)), paths[3])
    with pytest.raises(ValueError, match="f3.pgm"):
        batch.read_stack(paths).compute(scheduler="sync")


def test_the_batch_command_reports_failures_and_exits_1(archive, tmp_path):
    root, files, expected, messages = archive
    status, out, err = run_cli("batch", "filter", "median", "--workers", "2", "--out", tmp_path / "out", *files,
                               cwd=root)
    assert status == 1, err
    assert out.decode().startswith("197 done, 3 failed in ")
    failures = sorted(line for line in err.splitlines() if line.startswith("ordwell: "))
    assert failures == sorted(f"ordwell: {f}: {m}" for f, m in messages.items())
    same_outputs(tmp_path / "out", expected)


@pytest.fixture(scope="module")
def client():
    cluster = distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                                       dashboard_address=None, silence_logs=40)
    with distributed.Client(cluster) as c:
        yield c
    cluster.close()


def test_a_worker_killed_mid_run_loses_no_file(archive, tmp_path, client):
    root, files, expected, messages = archive
    pids = client.run(os.getpid)
    lost = []

    def progress(finished, total):
        # The victim is a worker with files in hand: they must be run again elsewhere.
        busy = [(a, keys) for a, keys in client.processing().items() if keys]
        if finished >= 60 and busy and not lost:
            address, keys = busy[0]
            os.kill(pids[address], signal.SIGKILL)
            lost.append((pids[address], keys))

    report = batch.run("filter", files, tmp_path / "out", "median", client=client, progress=progress)
    assert lost and lost[0][0] not in client.run(os.getpid).values()
    assert sorted(report.done) == sorted(set(files) - set(messages))
    assert dict(report.failed) == messages
    assert report.summary.startswith("197 done, 3 failed")
    same_outputs(tmp_path / "out", expected)


def test_text_results_are_the_command_lines_output(archive, tmp_path, client):
    root, files, _, _ = archive
    some = files[:4]
    blocked = files[4]   # its output path is taken by a directory: the task raises, the others go on
    (tmp_path / (os.path.splitext(os.path.basename(blocked))[0] + ".txt")).mkdir()
    report = batch.run("histogram", some + [blocked], tmp_path, client=client, rect=(1, 1, 20, 20), smooth=True)
    assert report.done == some
    assert [path for path, _ in report.failed] == [blocked] and "Error" in report.failed[0][1]
    for f in some:
        _, out, _ = run_cli("histogram", f, "--rect", "1,1,20,20", "--smooth")
        assert (tmp_path / (os.path.splitext(os.path.basename(f))[0] + ".txt")).read_bytes() == out


def test_bad_calls_fail_before_any_work(archive, tmp_path):
    _, files, _, _ = archive
    unused = object()   # never reached: a client would fail at once
    for operation, args, kwargs in [("sharpen", (), {}), ("filter", ("blur",), {}), ("reduce", (9,), {}),
                                    ("mirror", (), {"to": ".jpg"})]:
        with pytest.raises(ValueError):
            batch.run(operation, files, tmp_path, *args, client=unused, **kwargs)
    with pytest.raises(ValueError, match="both be written"):
        batch.run("mirror", [files[0], files[0]], tmp_path, client=unused)
    status, _, err = run_cli("batch", "filter", "--out", tmp_path, files[0])
    assert status == 2 and "usage: ordwell batch" in err
