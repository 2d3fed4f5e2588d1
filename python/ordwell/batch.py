"""Batches of files on Dask's distributed scheduler.

``run("filter", paths, "out", "median")`` runs ``ordwell.filter(image, "median")``
on every file and writes each result to ``out`` under the input's name.

Files go to the workers in groups of about a tenth of a second of work, and
each worker thread runs its groups in a helper process of its own, so a crash
inside a library (a segfault or abort while decoding a file) ends that helper,
never the worker: the file it was working on is tried once more alone and
reported failed when it crashes again; the group's other files go on in a
fresh helper. Every file's result is its own and counted once, also when a
worker dies and the scheduler runs its groups again elsewhere (they read only
inputs, so a rerun writes the same bytes).

``python3 -m ordwell.batch OPERATION ARGS... --out DIR FILE...`` is the same
for the command line (``ordwell batch`` runs it).
"""
import fcntl
import itertools
import os
import pickle
import signal
import subprocess
import sys
import threading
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
# The file in out_dir a running batch holds locked (it names the batch's process).
LOCK_NAME = ".ordwell-batch.lock"
# A group of files for one task: about this much work, and never more files.
TASK_MILLISECONDS = 100
TASK_FILES = 300
# Tests only: a comma-separated list of file names whose work crashes its helper
# process, as a library's segfault would.
_CRASH_VARIABLE = "ORDWELL_TEST_CRASH_NAMES"


class Report:
    """What a batch did: ``done`` (input paths), ``failed`` ((path, message) pairs),
    ``warnings`` ((path, message) pairs), ``outputs`` (input -> output path),
    ``kept`` (inputs whose newer output was kept, with skip_existing; also in
    ``done``), ``seconds``, and ``text``, which says the same for people."""

    def __init__(self, done, failed, warnings, outputs, seconds, kept=()):
        self.done = done
        self.failed = failed
        self.warnings = warnings
        self.outputs = outputs
        self.seconds = seconds
        self.kept = list(kept)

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


class FolderInUse(RuntimeError):
    """out_dir is being written by another batch."""


class SchedulerUnreachable(ConnectionError):
    """The scheduler a batch was given by its address does not answer."""


# ---- One file's work (in a helper process)

def _call(operation, image, args, kwargs):
    if operation == "convert":
        return image
    if operation == "combine":   # combine(op, src, dst): each file is the source
        return ordwell.combine(args[0], image, *args[1:], **kwargs)
    return getattr(ordwell, operation)(image, *args, **kwargs)


def _histogram_text(counts):
    return "".join(f"{i} {int(n)}\n" for i, n in enumerate(counts))


def _profile_text(profile):
    rows = ["x,y,value,brightness,gradient\n"]
    gradients = [str(g) for g in profile.gradient.tolist()] + [""]
    rows += [f"{x},{y},{v},{b},{g}\n" for x, y, v, b, g in
             zip(profile.x.tolist(), profile.y.tolist(), profile.value.tolist(), profile.brightness.tolist(), gradients)]
    return "".join(rows)


_temporaries = itertools.count()


def _save(operation, result, path):
    """Writes through a temporary of our own beside the target, renamed over it:
    whatever stands at the target (a link included) is replaced, never followed."""
    directory, name = os.path.split(path)
    stem, ext = os.path.splitext(name)
    # The writer is chosen by the extension, so the temporary keeps it.
    temp = os.path.join(directory, f".{stem}.ordwell-batch-{os.getpid()}-{next(_temporaries)}{ext}")
    fd = os.open(temp, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW | os.O_CLOEXEC, 0o666)
    try:
        if operation in _TEXT_EXTENSIONS:
            text = _histogram_text(result) if operation == "histogram" else _profile_text(result)
            with os.fdopen(fd, "w", encoding="ascii") as out:
                fd = -1
                out.write(text)
                out.flush()
                os.fdatasync(out.fileno())
        else:
            os.close(fd)
            fd = -1
            ordwell.write(result, temp)
        os.replace(temp, path)
    except BaseException:
        if fd >= 0:
            os.close(fd)
        try:
            os.unlink(temp)
        except FileNotFoundError:
            pass
        raise


def process(in_path, out_path, job):
    """One file's work: (ok, message, warnings, final). A failure that is not
    final (anything but the kernel's own refusal) earns the file one more try."""
    operation, args, kwargs, read_options = job
    crash = os.environ.get(_CRASH_VARIABLE)
    if crash and os.path.basename(in_path) in crash.split(","):
        os.kill(os.getpid(), signal.SIGSEGV)
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        try:
            result = _call(operation, ordwell.read(in_path, **read_options), args, kwargs)
            _save(operation, result, out_path)
            outcome = (True, None, True)
        except ordwell.Error as error:
            outcome = (False, str(error), True)
        except ValueError as error:   # an argument this file cannot take (a rect past its sides)
            outcome = (False, f"ValueError: {error}", True)
        except Exception as error:
            outcome = (False, f"{type(error).__name__}: {error}", False)
    ok, message, final = outcome
    return ok, message, [str(w.message) for w in caught], final


def _serve(read_fd, write_fd):
    """The helper process: groups of files in, one result a file out, until
    its worker is gone."""
    parent = os.getppid()
    requests = os.fdopen(read_fd, "rb")
    answers = os.fdopen(write_fd, "wb")
    try:
        while True:
            try:
                pairs, job = pickle.load(requests)
            except EOFError:
                return
            for in_path, out_path in pairs:
                if os.getppid() != parent:   # the worker died: its files run elsewhere
                    return
                pickle.dump(process(in_path, out_path, job), answers)
                answers.flush()
    except BrokenPipeError:
        pass
    finally:
        os._exit(0)


# ---- The helpers (in a worker)

class _Helper:
    """A helper process and the pipes to it."""

    def __init__(self):
        to_child, from_parent = os.pipe()
        to_parent, from_child = os.pipe()
        package = os.path.dirname(os.path.dirname(os.path.abspath(ordwell.__file__)))
        env = dict(os.environ)
        env["PYTHONPATH"] = os.pathsep.join(p for p in (package, env.get("PYTHONPATH")) if p)
        # Files are the batch's parallel work: one kernel thread each unless told otherwise.
        env.setdefault("ORDWELL_THREADS", "1")
        code = f"import ordwell.batch as b; b._serve({to_child}, {from_child})"
        try:
            self.process = subprocess.Popen([sys.executable, "-c", code], pass_fds=(to_child, from_child),
                                            stdin=subprocess.DEVNULL, env=env)
        finally:
            os.close(to_child)
            os.close(from_child)
        self.requests = os.fdopen(from_parent, "wb")
        self.answers = os.fdopen(to_parent, "rb")

    def run(self, pairs, job):
        """The results of the files it finished, in order: fewer than the files when it died."""
        results = []
        try:
            pickle.dump((pairs, job), self.requests)
            self.requests.flush()
            while len(results) < len(pairs):
                results.append(pickle.load(self.answers))
        except (EOFError, OSError, pickle.UnpicklingError):
            pass
        return results

    def death(self):
        """How it ended, in words (it is ended first if it has not)."""
        for stream in (self.requests, self.answers):
            try:
                stream.close()
            except OSError:
                pass
        try:
            status = self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            status = self.process.wait()
        if status < 0:
            try:
                return signal.Signals(-status).name
            except ValueError:
                return f"signal {-status}"
        return f"exit status {status}"


_idle = []
_idle_lock = threading.Lock()


def _take_helper():
    with _idle_lock:
        if _idle:
            return _idle.pop()
    return _Helper()


def _give_back(helper):
    with _idle_lock:
        _idle.append(helper)


def _run_task(pairs, job):
    """One group's files in this worker's helper processes: one result a file."""
    results = [None] * len(pairs)
    crashed = {}
    pending = list(range(len(pairs)))
    while pending:
        helper = _take_helper()
        got = helper.run([pairs[i] for i in pending], job)
        for i, result in zip(pending, got):
            results[i] = result
        if len(got) == len(pending):
            _give_back(helper)
            break
        crashed[pending[len(got)]] = helper.death()
        pending = pending[len(got) + 1:]
    # The one retry rule: a file whose try ended otherwise than with a result or
    # the kernel's refusal is tried once more, alone, in a helper of its own.
    retry = sorted(set(crashed) | {i for i, r in enumerate(results) if r is not None and not r[3]})
    for i in retry:
        helper = _take_helper()
        got = helper.run([pairs[i]], job)
        if got:
            _give_back(helper)
            results[i] = got[0]
        else:
            how = helper.death()
            first = crashed.get(i, how)
            again = "again" if first == how else f"then {how}"
            results[i] = (False, f"Crashed the process working on it ({first}), {again} when tried alone", [],
                          True)
    return [(r[0], r[1], r[2]) for r in results]


# ---- The batch (in the caller's process)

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
    if operation == "convert":
        return
    # The rules no file's size can mend (a rect that suits one file and not
    # another fails that file alone).
    check = getattr(ordwell, operation).check
    if operation == "combine":
        check(args[0] if args else None, None, *args[1:], **kwargs)
    else:
        check(None, *args, **kwargs)


def _plan_outputs(operation, inputs, out_dir, to):
    """input -> output path; refuses two inputs with one output and an output
    that is an input (through links in the folders too), before any work."""
    folder = os.path.realpath(out_dir)
    taken = {}
    for path in inputs:
        taken.setdefault(os.path.realpath(path), path)
        taken.setdefault(os.path.join(os.path.realpath(os.path.dirname(path) or "."), os.path.basename(path)), path)
    outputs, claimed = {}, {}
    for path in inputs:
        stem = os.path.splitext(os.path.basename(path))[0]
        out = os.path.join(folder, stem + _output_extension(operation, path, to))
        if out in claimed:
            raise ValueError(f"{claimed[out]} and {path} would both be written to {out}")
        if out in taken:
            raise ValueError(f"the output {out} would overwrite the input {taken[out]}: "
                             f"give another out_dir or to=")
        claimed[out] = path
        outputs[path] = out
    return outputs


def _lock(out_dir):
    """Holds out_dir's lock file for the run: the open descriptor."""
    path = os.path.join(out_dir, LOCK_NAME)
    while True:
        fd = os.open(path, os.O_RDWR | os.O_CREAT | os.O_NOFOLLOW | os.O_CLOEXEC, 0o644)
        try:
            fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError:
            holder = os.pread(fd, 32, 0).decode("ascii", "replace").strip()
            os.close(fd)
            raise FolderInUse(f"{out_dir} is being written by another batch"
                              f"{f' (process {holder})' if holder else ''}: one batch at a time into a folder")
        # The batch before may have removed the file after we opened it: lock the one that is there.
        try:
            same = os.stat(path, follow_symlinks=False).st_ino == os.fstat(fd).st_ino
        except FileNotFoundError:
            same = False
        if same:
            os.ftruncate(fd, 0)
            os.pwrite(fd, f"{os.getpid()}\n".encode(), 0)
            return fd
        os.close(fd)


def _unlock(out_dir, fd):
    try:
        os.unlink(os.path.join(out_dir, LOCK_NAME))
    finally:
        os.close(fd)


def _remove_stale_temporaries(out_dir):
    # Under the lock no batch writes here: these were left by one that was killed.
    for name in os.listdir(out_dir):
        if name.startswith(".") and ".ordwell-batch-" in name:
            try:
                os.unlink(os.path.join(out_dir, name))
            except OSError:
                pass


def _group(paths, threads):
    """Consecutive files in groups of about TASK_MILLISECONDS of work, guessed
    from their sizes (a few milliseconds a megabyte, a fraction for the file
    itself); a small batch is spread over every thread instead."""
    def cost(path):
        try:
            return 0.3 + os.stat(path).st_size / 1e6
        except OSError:
            return 0.3
    costs = [cost(p) for p in paths]
    budget = min(TASK_MILLISECONDS, sum(costs) / (2 * max(1, threads)))
    groups, group, spent = [], [], 0.0
    for path, c in zip(paths, costs):
        group.append(path)
        spent += c
        if spent >= budget or len(group) >= TASK_FILES:
            groups.append(group)
            group, spent = [], 0.0
    if group:
        groups.append(group)
    return groups


def _absolute_files(operation, args, kwargs):
    # Files named in the arguments are read by the helpers, wherever they run.
    args = list(args)
    if operation == "combine" and len(args) > 1 and isinstance(args[1], (str, os.PathLike)):
        args[1] = os.path.abspath(args[1])
    if isinstance(kwargs.get("lut"), (str, os.PathLike)):
        kwargs = dict(kwargs, lut=os.path.abspath(kwargs["lut"]))
    return tuple(args), kwargs


def _kept(path, out):
    try:
        made = os.stat(out, follow_symlinks=False)
        return made.st_mtime_ns >= os.stat(path).st_mtime_ns and not os.path.islink(out)
    except OSError:
        return False


def run(operation, inputs, out_dir, *args, client=None, to=None, strict=False, skip_existing=False, workers=None,
        worker_threads=None, dashboard=False, read_options=None, limits=None, progress=None, **kwargs):
    """Runs ordwell.OPERATION(image, *args, **kwargs) on every input file.

    Each result goes to out_dir under the input's name with the extension
    ``to`` (default: the input's own; .txt for histogram, .csv for profile,
    .png for render). ``client``: a distributed Client to run on; None starts a
    local cluster on 127.0.0.1 of ``workers`` processes with ``worker_threads``
    threads each (default: the cores shared out), with a dashboard only when
    ``dashboard`` is true. ``strict``: files that warned count as failed.
    ``skip_existing``: outputs newer than their inputs are kept. ``read_options``:
    ordwell.read's keywords: the user raw type (ext, header, width, height,
    bits, shift), max_side (whole frames unless given) and limits.
    ``limits``: what 16-bit and float samples show, as ordwell.read's limits=
    (auto, minmax, zscale, "P%" or (LO, HI)).
    ``progress(finished, total)`` is called as files finish. Returns a Report.
    ``client`` may also be a scheduler's address ("tcp://host:8786"): the batch
    connects to it, and closes its client when done.

    Refused before any work: bad arguments, an output that would overwrite an
    input or another output (ValueError), a scheduler address that does not
    answer within a few seconds (SchedulerUnreachable, a ConnectionError), and
    an out_dir another batch is writing (FolderInUse).
    """
    from distributed import as_completed
    operation = operation.replace("-", "_")
    if operation not in OPERATIONS:
        raise ValueError(f"unknown operation {operation!r}: one of {', '.join(OPERATIONS)}")
    inputs = [os.fspath(p) for p in inputs]
    if to and not to.startswith("."):
        to = "." + to
    read_options = dict(read_options or {})
    if limits is not None:
        read_options["limits"] = limits
    if read_options.get("limits") is not None:
        read_options["limits"] = ordwell._kernel.parse_limits(read_options["limits"])
    _check_arguments(operation, args, kwargs, to, inputs)
    args, kwargs = _absolute_files(operation, args, kwargs)
    out_dir = os.fspath(out_dir)
    os.makedirs(out_dir, exist_ok=True)
    outputs = _plan_outputs(operation, inputs, out_dir, to)

    started = time.monotonic()
    cluster = owned = None
    if isinstance(client, str):
        from ordwell._cluster import connect
        client = owned = connect(client)
    try:
        lock = _lock(out_dir)
    except BaseException:
        if owned is not None:
            owned.close()
        raise
    try:
        _remove_stale_temporaries(out_dir)
        kept = [p for p in inputs if skip_existing and _kept(p, outputs[p])]
        keep = set(kept)
        work = [p for p in inputs if p not in keep]
        results = {p: (True, None, []) for p in kept}
        if work:
            if client is None:
                from ordwell._cluster import local_cluster
                cluster, client = local_cluster(workers, worker_threads, dashboard)
                if dashboard:
                    print(f"ordwell: batch: dashboard at {client.dashboard_link}", file=sys.stderr)
            results.update(_run_on(client, as_completed, operation, work, outputs, (operation, args, kwargs,
                                   read_options), progress, len(kept), len(inputs)))
    finally:
        if cluster is not None or owned is not None:
            client.close()
        if cluster is not None:
            cluster.close()
        _unlock(out_dir, lock)
    done, failed, told = [], [], []
    for path in inputs:
        ok, message, said = results[path]
        told += [(path, m) for m in said]
        if ok and strict and said:
            ok, message = False, "; ".join(said)
        if ok:
            done.append(path)
        else:
            failed.append((path, message))
    return Report(done, failed, told, {p: outputs[p] for p in done}, time.monotonic() - started, kept)


def _run_on(client, as_completed, operation, work, outputs, job, progress, finished, total):
    """Every file's (ok, message, warnings), the groups run on the client's workers."""
    threads = sum(client.nthreads().values()) or 1
    token = uuid.uuid4().hex[:8]
    serial = itertools.count()
    files = {}

    def submit(group, retries_left):
        pairs = [(os.path.abspath(p), outputs[p]) for p in group]
        future = client.submit(_run_task, pairs, job, key=f"ordwell-{operation}-{token}-{next(serial)}",
                               pure=False, retries=0)
        files[future.key] = (group, retries_left)
        return future

    futures = [submit(group, 1) for group in _group(work, threads)]
    results = {}
    pending = as_completed(futures)
    for future in pending:
        group, retries_left = files.pop(future.key)
        try:
            values = future.result()
        except Exception as error:
            # The group was lost (its workers kept dying, or the task raised):
            # its files go again one a task, once; then each fails on its own.
            if retries_left:
                for path in group:
                    pending.add(submit([path], 0))
                continue
            values = [(False, f"{type(error).__name__}: {error}", [])]
        for path, value in zip(group, values):
            results[path] = _as_given(path, value)
        finished += len(group)
        if progress:
            progress(finished, total)
    return results


def _as_given(path, value):
    """A file's result with its warnings naming it as the caller did (workers read it by its absolute path)."""
    ok, message, said = value
    whole = os.path.abspath(path)
    return ok, message, [m.replace(whole, path) for m in said] if whole != path else said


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

USAGE = ("usage: ordwell batch OPERATION ARGS... --out DIR [--to .EXT] [--workers N] [--worker-threads N] "
         "[--scheduler ADDRESS] [--dashboard] [--strict] [--skip-existing] FILE...")


def _help():
    """What ``ordwell batch --help`` prints: the usage, the operations and the options."""
    lines = [USAGE, "",
             "Runs OPERATION on every FILE and writes each result to DIR under the file's name. ARGS and",
             "the operation's own options are the command line's for that command (ordwell --help).",
             "", "operations: " + " ".join(name.replace("_", "-") for name in _COMMANDS), "",
             "options:"]
    lines += [f"  {name:<21} {text}" for name, text in (
        ("--out DIR", "the folder the results go to (made when missing)"),
        ("--to .EXT", "the results' extension (default: the input's own; .txt for histogram,"),
        ("", ".csv for profile, .png for render)"),
        ("--workers N", "worker processes of the local cluster (default: a quarter of the cores)"),
        ("--worker-threads N", "threads in each worker (default: the cores shared out)"),
        ("--scheduler ADDRESS", "run on the Dask cluster of that scheduler (tcp://HOST:PORT) instead"),
        ("--dashboard", "serve the local cluster's dashboard, on 127.0.0.1"),
        ("--strict", "count the files that warned as failed"),
        ("--skip-existing", "keep the outputs that are newer than their inputs"),
        (" ".join(_READ_OPTIONS), ""),
        ("", "how the files are read, as for the command line"),
    )]
    lines += ["", "Exit status: 0 when every file was done, 1 when one failed or the cluster could not be",
              "reached, 2 for a bad call."]
    return "\n".join(line.rstrip() for line in lines) + "\n"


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
_READ_OPTIONS = ("--ext", "--header", "--width", "--height", "--bits", "--shift", "--max-side", "--limits")
_BATCH_OPTIONS = ("--out", "--to", "--workers", "--worker-threads", "--scheduler")
_BATCH_FLAGS = ("--dashboard", "--strict", "--skip-existing")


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
        flag = (name in takes and takes[name] is None) or name in _BATCH_FLAGS
        if flag and eq:
            raise _Usage(f"{name} takes no value")
        if not flag and not eq:
            if i >= len(argv):
                raise _Usage(f"{name} needs a value")
            value = argv[i]
            i += 1
        if name in _BATCH_FLAGS:
            batch[name] = True
        elif name in _BATCH_OPTIONS:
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
    if "--help" in argv or "-h" in argv:
        sys.stdout.write(_help())
        return 0
    try:
        operation, args, kwargs, batch, read, files = _parse(argv)
        counts = {name: int(batch[option]) for name, option in (("workers", "--workers"),
                                                                 ("worker_threads", "--worker-threads"))
                  if option in batch}
    except (_Usage, ValueError) as error:
        print(f"ordwell: batch: {error}", file=sys.stderr)
        print(USAGE, file=sys.stderr)
        return 2
    try:
        report = run(operation, files, batch["--out"], *args, client=batch.get("--scheduler"), to=batch.get("--to"),
                     strict="--strict" in batch, skip_existing="--skip-existing" in batch,
                     dashboard="--dashboard" in batch, read_options=read, progress=_Bar(), **counts, **kwargs)
    except ValueError as error:
        print(f"ordwell: batch: {error}", file=sys.stderr)
        print(USAGE, file=sys.stderr)
        return 2
    except (FolderInUse, OSError) as error:
        print(f"ordwell: batch: {error}", file=sys.stderr)
        return 1
    for path, message in report.warnings + report.failed:
        print(f"ordwell: {path}: {message}", file=sys.stderr)
    print(report.summary)
    return 1 if report.failed else 0


if __name__ == "__main__":
    # The tasks must be pickled as ordwell.batch's, never as __main__'s.
    from ordwell.batch import main as _main
    sys.exit(_main())
