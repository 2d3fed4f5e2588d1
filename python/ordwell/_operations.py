"""The package's operations, one function a row of the kernel's operation table.

Each function has the row's signature (``inspect.signature`` and ``help`` show
it) and its docstring; its arguments go to ``_kernel.run``, which checks them
by the row's ranges and runs the kernel with the GIL released.
"""
import collections
import inspect
import operator

from ordwell import _kernel


class Profile(collections.namedtuple("Profile", "x y value brightness gradient")):
    """The samples along a profile's line, one numpy array a column: ``x`` and
    ``y`` (int32) the pixel's place, ``value`` (uint8) its value, ``brightness``
    (int16) that of its displayed colour, ``gradient`` (int16) the forward
    difference of the brightness, one shorter than the others."""

    __slots__ = ()


def _function(row):
    parameters = []
    for arg in row["args"]:
        if arg["type"] == "output":   # the command line's OUT: Python returns the result
            continue
        if arg["option"]:
            default = False if arg["type"] == "flag" else None
            parameters.append(inspect.Parameter(arg["name"], inspect.Parameter.KEYWORD_ONLY, default=default))
        else:
            parameters.append(inspect.Parameter(arg["name"], inspect.Parameter.POSITIONAL_OR_KEYWORD))
    names = tuple(p.name for p in parameters)
    if row["threads"]:   # the work splits its rows across threads
        parameters.append(inspect.Parameter("threads", inspect.Parameter.KEYWORD_ONLY, default=0))
    signature = inspect.Signature(parameters)
    run, command, threaded = _kernel.run, row["command"], row["threads"]
    made = Profile._make if row["gives"] == "profile" else None

    positional = sum(1 for p in parameters if p.kind is inspect.Parameter.POSITIONAL_OR_KEYWORD)
    unset = tuple(p.default for p in parameters[positional:len(names)])   # the options not given

    def call(args, kwargs, check):
        if len(args) == positional and not kwargs:
            # Every argument by position and no option: what binding would
            # give, without its cost (as much as a small image's work).
            return run(command, args + unset, 0, check)
        bound = signature.bind(*args, **kwargs)
        bound.apply_defaults()
        values = tuple(bound.arguments[name] for name in names)
        threads = operator.index(bound.arguments["threads"]) if threaded else 0
        return run(command, values, threads, check)

    def operation(*args, **kwargs):
        result = call(args, kwargs, False)
        return made(result) if made else result

    def check(*args, **kwargs):
        """Checks the arguments as the call would (ValueError, TypeError), by
        the rules that hold for any image: its images are not read and nothing
        runs (a rect is checked against an image's sides when it runs)."""
        call(args, kwargs, True)

    operation.__name__ = operation.__qualname__ = row["name"]
    operation.__module__ = "ordwell"
    operation.__doc__ = row["doc"]
    operation.__signature__ = signature
    operation.check = check
    return operation


#: The table's rows as the kernel gives them (name, command, gives, args, doc, ...).
ROWS = tuple(_kernel.operations())
#: The Python functions by name.
FUNCTIONS = {row["name"]: _function(row) for row in ROWS if row["python"]}
#: The operations a batch runs, by their Python names.
BATCH = tuple(row["name"] for row in ROWS if row["batch"])


def command_words(converters):
    """Per batch operation, the command line's words after it as ``ordwell
    batch`` reads them: converters of its words (the file each task reads
    left out) and of its options (``None`` for a flag). ``converters`` maps a
    row's argument type to the function that reads its text."""
    commands = {}
    for row in ROWS:
        if not row["batch"]:
            continue
        words, options, file_seen = [], {}, False
        for arg in row["args"]:
            kind = arg["type"]
            if kind == "output" or (kind == "image" and not file_seen):
                file_seen = file_seen or kind == "image"
                continue
            if kind == "choice" and arg["choices"][:1].isdigit():
                kind = "int"
            convert = None if kind == "flag" else converters[kind]
            if arg["option"]:
                options[arg["word"]] = convert
            else:
                words.append(convert)
        commands[row["name"]] = (words, options)
    return commands
