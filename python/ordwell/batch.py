"""Batches of files on Dask's distributed scheduler.

``run("filter", paths, "out", "median")`` runs ``ordwell.filter(image, "median")``
on every file, one task a file, and writes each result to ``out`` under the
input's name. A file that fails is reported with the kernel's message and
stops nothing else; a worker that dies loses no file (the scheduler runs its
tasks again elsewhere); every output is written whole or not at all.

``python3 -m ordwell.batch OPERATION ARGS... --out DIR FILE...`` is the same
for the command line (``ordwell batch`` runs it).
"""
import os
import sys
import tempfile
import time
import uuid
import warnings

import numpy as np

import ordwell
from ordwell import _operations

# The text operations write what the command line prints, under these extensions.
_TEXT_EXTENSIONS = {"histogram": ".txt", "profile": ".csv"}
# The kernel's operation table's rows that a batch runs.
OPERATIONS = _operations.BATCH


class Report:
    """What a batch did: ``done`` (input paths), ``failed`` ((path, message) pairs),
    ``warnings`` ((path, message) pairs), ``outputs`` (input -> output path),
    ``seconds``, and ``text``, which says the same for people."""

    def __init__(self, done, failed, warnings, outputs, seconds):
        self.done = done
        self.failed = failed
        self.warnings = warnings
        self.outputs = outputs
        self.seconds = seconds

    @property
    def summary(self):
        return f"{len(self.done)} done, {len(self.failed)} failed in {self.seconds:.1f} s"

    @property
    def text(self):
        lines = [f"{path}: {message}" for path, message in self.warnings]
        lines += [f"{path}: {message}" for path, message in self.failed]
        return "\n".join(lines + [self.summary]) + "\n"

    def __str__(self):
        return self.text

    def __repr__(self):
        return f"<ordwell.batch.Report {self.summary}>"


def _call(operation, image, args, kwargs):
    if operation == "convert":
        return image
    if operation == "combine":   # combine(op, src, dst): each file is the source
        return ordwell.combine(args[0], image, *args[1:], **kwargs)
    return getattr(ordwell, operation)(image, *args, **kwargs)


def _histogram_text(counts):
    return "".join(f"{i} {int(n)}\n" for i, n in enumerate(counts))


def _profile_text(samples):
    rows = ["x,y,value,brightness,gradient\n"]
    rows += [f"{x},{y},{v},{b},{'' if g is None else g}\n" for x, y, v, b, g in samples]
    return "".join(rows)


def _save_text(text, path):
    # As the kernel's writers do: a temporary beside the target, renamed over it when whole.
    directory, name = os.path.split(path)
    fd, temp = tempfile.mkstemp(prefix=f".{name}.", dir=directory or ".")
    try:
        with os.fdopen(fd, "w", encoding="ascii") as out:
            out.write(text)
        os.replace(temp, path)
    except BaseException:
        if os.path.exists(temp):
            os.unlink(temp)
        raise


def _save(operation, result, path):
    if operation == "histogram":
        _save_text(_histogram_text(result), path)
    elif operation == "profile":
        _save_text(_profile_text(result), path)
    else:
        ordwell.write(result, path)


def process(in_path, out_path, job):
    """One file's task: (True, warnings) when written, (False, message, warnings) when not."""
    operation, args, kwargs, read_options = job
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        try:
            result = _call(operation, ordwell.read(in_path, **read_options), args, kwargs)
            _save(operation, result, out_path)
            ok, message = True, None
        except ordwell.Error as error:
            ok, message = False, str(error)
    told = [str(w.message) for w in caught]
    return (True, told) if ok else (False, message, told)


def _output_extension(operation, path, to):
    if operation in _TEXT_EXTENSIONS:
        return to or _TEXT_EXTENSIONS[operation]
    if operation == "render":
        return to or ".png"
    return to or os.path.splitext(path)[1]


def _check_arguments(operation, args, kwargs, to, inputs):
    """Bad arguments fail the call at once, not once a file: they are tried on a small image here."""
    if operation == "render" and to and to.lower() != ".png":
        raise ValueError("render writes .png files")
    if operation not in _TEXT_EXTENSIONS and operation != "render":
        writable = {e.lower() for e in ordwell._kernel.writer_extensions()}
        for path in inputs:
            ext = _output_extension(operation, path, to)
            if ext.lower() not in writable:
                raise ValueError(f"no format writes {ext or 'files without an extension'} "
                                 f"({' '.join(sorted(writable))}): give another with to=")
    probe = ordwell.Image(np.zeros((8, 8), np.uint8))
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        try:
            _call(operation, probe, args, kwargs)
        except ordwell.Error:
            pass   # a failure of the probe image itself, not of the arguments


def _local_cluster(workers):
    import logging
    import dask
    from distributed import Client, LocalCluster
    # Every task goes to a worker at once: with the scheduler's queuing each
    # file would wait a round trip to the scheduler, longer than a frame takes.
    # A worker that dies loses its share, which then runs elsewhere.
    with dask.config.set({"distributed.scheduler.worker-saturation": float("inf")}):
        cluster = LocalCluster(n_workers=workers or os.cpu_count() or 1, threads_per_worker=1, processes=True,
                               host="127.0.0.1", dashboard_address=None, silence_logs=logging.ERROR)
    return cluster, Client(cluster)


def run(operation, inputs, out_dir, *args, client=None, to=None, workers=None, read_options=None,
        retries=2, progress=None, **kwargs):
    """Runs ordwell.OPERATION(image, *args, **kwargs) on every input file.

    Each result goes to out_dir under the input's name with the extension
    ``to`` (default: the input's own; .txt for histogram, .csv for profile,
    .png for render). ``client``: a distributed Client to run on; None starts a
    local cluster of ``workers`` (default: one a core) single-threaded worker
    processes for the call. ``read_options``: ordwell.read's keywords, the
    user raw type (ext, header, width, height, bits, shift) and max_side
    (whole frames unless given). ``retries``: how often a task
    that raised is tried again (a worker that dies does not count).
    ``progress(finished, total)`` is called as files finish. Returns a Report.
    """
    from distributed import as_completed
    operation = operation.replace("-", "_")
    if operation not in OPERATIONS:
        raise ValueError(f"unknown operation {operation!r}: one of {', '.join(OPERATIONS)}")
    inputs = [os.fspath(p) for p in inputs]
    if to and not to.startswith("."):
        to = "." + to
    read_options = dict(read_options or {})
    _check_arguments(operation, args, kwargs, to, inputs)
    outputs = {}
    claimed = {}
    for path in inputs:
        stem = os.path.splitext(os.path.basename(path))[0]
        out = os.path.join(os.path.abspath(out_dir), stem + _output_extension(operation, path, to))
        if out in claimed:
            raise ValueError(f"{claimed[out]} and {path} would both be written to {out}")
        claimed[out] = path
        outputs[path] = out
    os.makedirs(out_dir, exist_ok=True)

    started = time.monotonic()
    cluster = None
    if client is None:
        cluster, client = _local_cluster(workers)
    try:
        job = (operation, tuple(args), dict(kwargs), read_options)
        token = uuid.uuid4().hex[:8]
        futures = client.map(process, [os.path.abspath(p) for p in inputs], [outputs[p] for p in inputs],
                             job=job, key=[f"ordwell-{operation}-{token}-{i}" for i in range(len(inputs))],
                             retries=retries)
        source = {f.key: path for f, path in zip(futures, inputs)}
        results = {}
        # Results come home in batches: fetching each on its own costs a round
        # trip to its worker, longer than the file took.
        for chunk in as_completed(futures).batches():
            try:
                values = client.gather(chunk)
            except Exception:
                # A task that raised (retries spent), whose workers kept dying,
                # or whose result died with its worker: each on its own then,
                # a lost result waited for while its task runs again.
                values = [None] * len(chunk)
            for future, value in zip(chunk, values):
                if value is None:
                    try:
                        value = future.result()
                    except Exception as error:
                        value = (False, f"{type(error).__name__}: {error}", [])
                results[source[future.key]] = value
            if progress:
                progress(len(results), len(inputs))
    finally:
        if cluster is not None:
            client.close()
            cluster.close()
    done, failed, told = [], [], []
    for path in inputs:
        result = results[path]
        told += [(path, message) for message in result[-1]]
        if result[0]:
            done.append(path)
        else:
            failed.append((path, result[1]))
    return Report(done, failed, told, {p: outputs[p] for p in done}, time.monotonic() - started)


def _frame(path, shape, read_options):
    pixels = np.array(ordwell.read(path, **read_options).pixels)
    if shape is not None and pixels.shape != shape:
        raise ValueError(f"{path}: {pixels.shape[1]} x {pixels.shape[0]}, not the stack's {shape[1]} x {shape[0]}")
    return pixels


def read_stack(paths, **read_options):
    """A lazy Dask array (frames x rows x columns, uint8) of equally sized frames.

    The first file is read at once for the frames' size; the others when the
    array is computed, on whatever scheduler computes it. A frame of another
    size fails the computation with a ValueError naming the file."""
    import dask
    import dask.array as da
    paths = [os.fspath(p) for p in paths]
    if not paths:
        raise ValueError("read_stack needs at least one file")
    shape = _frame(paths[0], None, read_options).shape
    frames = [da.from_delayed(dask.delayed(_frame, pure=True)(p, shape, read_options), shape, dtype=np.uint8)
              for p in paths]
    return da.stack(frames)


# ---- The command line

USAGE = ("usage: ordwell batch OPERATION ARGS... --out DIR [--to .EXT] [--workers N] "
         "[--scheduler ADDRESS] FILE...")


def _pair(text):
    a, b = text.split(",")
    return int(a), int(b)


def _rect(text):
    values = tuple(int(v) for v in text.split(","))
    if len(values) != 4:
        raise ValueError(text)
    return values


# Per operation: converters of its words (FILE excluded) and its options; None
# marks a flag. Made from the operation table, as the command line's own are.
_COMMANDS = _operations.command_words({"int": int, "float": float, "string": str, "choice": str, "path": str,
                                       "image": str, "point": _pair, "rect": _rect})
_READ_OPTIONS = ("--ext", "--header", "--width", "--height", "--bits", "--shift", "--max-side")
_BATCH_OPTIONS = ("--out", "--to", "--workers", "--scheduler")


class _Usage(Exception):
    pass


def _parse(argv):
    words, options, batch, read = [], {}, {}, {}
    operation = None
    i = 0
    while i < len(argv):
        a = argv[i]
        i += 1
        if not a.startswith("--") or len(a) < 3:
            words.append(a)
            if operation is None:
                operation = a.replace("-", "_")
                if operation not in _COMMANDS:
                    raise _Usage(f"unknown operation {a}")
            continue
        name, eq, value = a.partition("=")
        takes = _COMMANDS[operation][1] if operation else {}
        flag = name in takes and takes[name] is None
        if flag and eq:
            raise _Usage(f"{name} takes no value")
        if not flag and not eq:
            if i >= len(argv):
                raise _Usage(f"{name} needs a value")
            value = argv[i]
            i += 1
        if name in _BATCH_OPTIONS:
            batch[name] = value
            if name == "--out":
                batch["split"] = len(words)   # words after --out DIR are files
        elif name in _READ_OPTIONS:
            read[name[2:].replace("-", "_")] = value
        elif name in takes:
            try:
                options[name[2:].replace("-", "_")] = True if flag else takes[name](value)
            except ValueError:
                raise _Usage(f"bad value for {name}: {value}") from None
        else:
            raise _Usage(f"unknown option {name}")
    if operation is None:
        raise _Usage("no operation")
    if "--out" not in batch:
        raise _Usage("--out DIR is needed")
    converters = _COMMANDS[operation][0]
    args, files = words[1:batch["split"]], words[batch["split"]:]
    if len(args) != len(converters):
        raise _Usage(f"{operation.replace('_', '-')} takes {len(converters)} word(s) before --out, not {len(args)}")
    try:
        args = [convert(a) for convert, a in zip(converters, args)]
    except ValueError as error:
        raise _Usage(f"bad argument: {error}") from None
    if not files:
        raise _Usage("no files")
    return operation, args, options, batch, read, files


class _Bar:
    """A progress bar on standard error: redrawn in place on a terminal, a line
    every tenth of the way otherwise."""

    def __init__(self, stream=sys.stderr):
        self.stream = stream
        self.tty = stream.isatty()
        self.shown = -1

    def __call__(self, finished, total):
        step = finished * 10 // total
        if not self.tty and step == self.shown:
            return
        self.shown = step
        filled = finished * 30 // total
        line = f"[{'#' * filled}{'.' * (30 - filled)}] {finished}/{total}"
        self.stream.write(("\r" + line) if self.tty else line + "\n")
        if self.tty and finished == total:
            self.stream.write("\n")
        self.stream.flush()


def main(argv=None):
    argv = sys.argv[1:] if argv is None else argv
    try:
        operation, args, kwargs, batch, read, files = _parse(argv)
        workers = int(batch["--workers"]) if "--workers" in batch else None
    except (_Usage, ValueError) as error:
        print(f"ordwell: batch: {error}", file=sys.stderr)
        print(USAGE, file=sys.stderr)
        return 2
    client = None
    if "--scheduler" in batch:
        from distributed import Client
        client = Client(batch["--scheduler"])
    try:
        report = run(operation, files, batch["--out"], *args, client=client, to=batch.get("--to"),
                     workers=workers, read_options=read, progress=_Bar(), **kwargs)
    except ValueError as error:
        print(f"ordwell: batch: {error}", file=sys.stderr)
        print(USAGE, file=sys.stderr)
        return 2
    finally:
        if client is not None:
            client.close()
    for path, message in report.warnings + report.failed:
        print(f"ordwell: {path}: {message}", file=sys.stderr)
    print(report.summary)
    return 1 if report.failed else 0


if __name__ == "__main__":
    # The tasks must be pickled as ordwell.batch's, never as __main__'s.
    from ordwell.batch import main as _main
    sys.exit(_main())
