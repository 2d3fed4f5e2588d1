"""Batches on a local cluster of two worker processes: the command line's
outputs, failures with their messages, crashes in one file's work, a worker
killed mid-run, out_dir's lock and links, and where the cluster listens."""
import fcntl
import os
import signal
import socket
import subprocess
import sys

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
            # The kernel's text under Python's caption (the command line keeps the kernel's).
            messages[f] = "Error: " + err.splitlines()[-1].split(": ", 2)[2]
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


# Files whose work crashes its process (the batch honours this variable for tests).
CRASHERS = ("crash-a.pgm", "crash-b.pgm")
os.environ[batch._CRASH_VARIABLE] = ",".join(CRASHERS)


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


@pytest.fixture(scope="module")
def crashing(tmp_path_factory):
    """20 valid frames of about a megabyte and 2 whose work crashes, mixed, with the command line's outputs."""
    root = tmp_path_factory.mktemp("crashing")
    files = []
    for i in range(22):
        name = CRASHERS[i // 11] if i in (5, 16) else f"frame{i:02d}.pgm"
        ordwell.write(ordwell.Image(pattern(1000 + i, 900, i)), root / name)
        files.append(str(root / name))
    expected = root / "expected"
    expected.mkdir()
    for f in files:
        if os.path.basename(f) not in CRASHERS:
            assert run_cli("filter", f, expected / os.path.basename(f), "median")[0] == 0
    return files, expected


def crash_message(message):
    return message.startswith("Crashed the process working on it (SIGSEGV)") and "when tried alone" in message


def test_a_crash_fails_that_file_only_also_with_a_worker_killed(crashing, tmp_path, client):
    files, expected = crashing
    pids = client.run(os.getpid)
    killed = []

    def progress(finished, total):
        busy = [a for a, keys in client.processing().items() if keys]
        if busy and not killed:
            os.kill(pids[busy[0]], signal.SIGKILL)
            killed.append(pids[busy[0]])

    report = batch.run("filter", files, tmp_path / "out", "median", client=client, progress=progress)
    assert killed
    assert sorted(os.path.basename(p) for p, _ in report.failed) == sorted(CRASHERS)
    assert all(crash_message(m) for _, m in report.failed), report.failed
    assert len(report.done) == 20 and len(set(report.done)) == 20
    same_outputs(tmp_path / "out", expected)


def test_the_batch_command_counts_crashes_once(crashing, tmp_path):
    files, expected = crashing
    status, out, err = run_cli("batch", "filter", "median", "--workers", "2", "--worker-threads", "2",
                               "--out", tmp_path / "out", *files)
    assert status == 1, err
    assert out.decode().startswith("20 done, 2 failed in ")
    failures = [line for line in err.splitlines() if line.startswith("ordwell: /")]
    assert len(failures) == 2 and all(crash_message(line.split(": ", 2)[2]) for line in failures), failures
    same_outputs(tmp_path / "out", expected)


def test_a_file_that_kills_a_library_fails_alone(crashing, tmp_path, client):
    files, _ = crashing
    fits = "/work/shared/fixtures/fits-nul-znaxis.fts"
    if not os.path.exists(fits):
        pytest.skip(f"{fits} is not on this machine")
    some = [f for f in files if os.path.basename(f) not in CRASHERS][:6]
    report = batch.run("convert", some[:3] + [fits] + some[3:], tmp_path, client=client, to=".pgm")
    assert report.done == some
    # Until the FITS reader refuses the file itself, its library crashes on it.
    [(path, message)] = report.failed
    assert path == fits and (crash_message(message.replace("SIGABRT", "SIGSEGV")) or "Damaged FITS" in message)


def test_outputs_never_overwrite_inputs(archive, tmp_path):
    _, files, _, _ = archive
    folder = tmp_path / "in"
    folder.mkdir()
    for name in ("a.pgm", "b.pgm"):
        ordwell.write(ordwell.Image(pattern(20, 10, 1)), folder / name)
    (tmp_path / "via").symlink_to(folder)
    unused = object()   # never reached: refused before any work
    for out_dir, to in [(folder, None), (tmp_path / "via", None), (folder, ".pgm")]:
        with pytest.raises(ValueError, match="would overwrite the input"):
            batch.run("mirror", [folder / "a.pgm", folder / "b.pgm"], out_dir, client=unused, to=to)
    # A link named as an input's output: replacing it would lose the input.
    (tmp_path / "out").mkdir()
    (tmp_path / "out" / "a.pgm").symlink_to(folder / "a.pgm")
    with pytest.raises(ValueError, match="would overwrite the input"):
        batch.run("mirror", [tmp_path / "out" / "a.pgm"], tmp_path / "out", client=unused)
    # Names that do not collide are fine in the input folder itself.
    report = batch.run("mirror", [folder / "a.pgm"], folder, to=".pcx", workers=1, worker_threads=1)
    assert report.done == [str(folder / "a.pgm")] and (folder / "a.pcx").exists()


def test_a_second_batch_into_a_busy_folder_is_refused(archive, tmp_path):
    _, files, _, _ = archive
    out = tmp_path / "out"
    out.mkdir()
    with open(out / batch.LOCK_NAME, "w") as held:
        fcntl.flock(held, fcntl.LOCK_EX)
        held.write("4242\n")
        held.flush()
        with pytest.raises(batch.FolderInUse, match=r"being written by another batch \(process 4242\)"):
            batch.run("mirror", files[:2], out, client=object())
        status, out_text, err = run_cli("batch", "mirror", "--out", out, files[0])
        assert status == 1 and "is being written by another batch (process 4242)" in err
    assert os.listdir(out) == [batch.LOCK_NAME]


def test_links_in_out_dir_are_replaced_not_followed(archive, tmp_path, client):
    root, files, expected, messages = archive
    valid = [f for f in files if f not in messages and f.endswith(".pgm")][:2]
    elsewhere = tmp_path / "elsewhere"
    elsewhere.write_bytes(b"keep me")
    out = tmp_path / "out"
    out.mkdir()
    names = [os.path.splitext(os.path.basename(f))[0] for f in valid]
    (out / (names[0] + ".pgm")).symlink_to(elsewhere)
    (out / (names[1] + ".txt")).symlink_to(elsewhere)
    (out / (names[1] + ".pgm")).symlink_to(tmp_path / "dangling")
    assert batch.run("filter", valid, out, "median", client=client).done == valid
    assert batch.run("histogram", valid, out, client=client).done == valid
    assert elsewhere.read_bytes() == b"keep me" and not (tmp_path / "dangling").exists()
    for f, name in zip(valid, names):
        assert not (out / (name + ".pgm")).is_symlink() and not (out / (name + ".txt")).is_symlink()
        assert (out / (name + ".pgm")).read_bytes() == (expected / os.path.basename(f)).read_bytes()
        assert (out / (name + ".txt")).read_bytes() == run_cli("histogram", f)[1]
    assert sorted(os.listdir(out)) == sorted(n + e for n in names for e in (".pgm", ".txt"))


def listening_sockets(root_pid):
    """(pid, address, port) of every listening TCP socket of the process tree under root_pid."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                stat = open(f"/proc/{entry}/stat").read()
            except OSError:
                continue
            children.setdefault(int(stat.rsplit(")", 1)[1].split()[1]), []).append(int(entry))
    tree, todo = [], [root_pid]
    while todo:
        pid = todo.pop()
        tree.append(pid)
        todo += children.get(pid, [])
    owners = {}
    for pid in tree:
        try:
            for fd in os.listdir(f"/proc/{pid}/fd"):
                target = os.readlink(f"/proc/{pid}/fd/{fd}")
                if target.startswith("socket:["):
                    owners[target[8:-1]] = pid
        except OSError:
            continue
    found = []
    for table, size in (("/proc/net/tcp", 4), ("/proc/net/tcp6", 16)):
        for line in open(table).read().splitlines()[1:]:
            fields = line.split()
            local, state, inode = fields[1], fields[3], fields[9]
            if state == "0A" and inode in owners:
                address, port = local.split(":")
                raw = bytes.fromhex(address)
                # The kernel prints each 32-bit word of the address in host (little-endian) order.
                raw = b"".join(raw[i:i + 4][::-1] for i in range(0, len(raw), 4))
                family = socket.AF_INET if size == 4 else socket.AF_INET6
                found.append((owners[inode], socket.inet_ntop(family, raw), int(port, 16)))
    return found


def test_the_local_cluster_listens_on_localhost_only_without_http(archive, tmp_path, capfd):
    _, files, _, messages = archive
    # With Dask's dashboard port taken, Dask itself would warn that it is in use.
    taken = socket.socket()
    try:
        taken.bind(("127.0.0.1", 8787))
        taken.listen()
    except OSError:
        pass   # someone else holds it: the same test
    before = set(listening_sockets(os.getpid()))   # another test's cluster may be running
    seen = []

    def progress(finished, total):
        if not seen:
            seen.extend(set(listening_sockets(os.getpid())) - before)

    try:
        report = batch.run("filter", files[:40], tmp_path, "median", workers=2, worker_threads=2,
                           progress=progress)
    finally:
        taken.close()
    assert len(report.done) + len(report.failed) == 40
    # The scheduler and two nannies in this process, a worker in each of two more; nothing else.
    assert len(seen) == 5 and {address for _, address, _ in seen} == {"127.0.0.1"}, seen
    assert len({pid for pid, _, _ in seen}) == 3
    assert "already in use" not in capfd.readouterr().err


def test_strict_counts_warnings_as_failures_and_skip_existing_keeps_newer_outputs(tmp_path, client):
    deep = tmp_path / "deep.pgm"   # 16-bit samples: read with a warning
    deep.write_bytes(b"P5 4 2 65535\n" + bytes(range(16)))
    plain = tmp_path / "plain.pgm"
    ordwell.write(ordwell.Image(pattern(30, 20, 4)), plain)
    out = tmp_path / "out"
    warned = [(str(deep), "Warning: 16-bit samples reduced to 8 bits")]
    for strict in (False, True):
        report = batch.run("mirror", [deep, plain], out, strict=strict, client=client)
        assert report.warnings == warned
        assert report.failed == (warned if strict else [])
        assert report.done == ([str(plain)] if strict else [str(deep), str(plain)])
    os.utime(out / "plain.pgm", (1, 1))   # older than its input: made again
    (out / "deep.pgm").write_bytes(b"kept")
    report = batch.run("mirror", [deep, plain], out, skip_existing=True, client=client)
    assert report.kept == [str(deep)] and report.done == [str(deep), str(plain)] and not report.warnings
    assert (out / "deep.pgm").read_bytes() == b"kept"
    assert os.stat(out / "plain.pgm").st_mtime > 1


def test_files_cut_short_warn_everywhere_and_fail_strict_batches(workdir, client):
    frame = pattern(30, 20, 5)
    ordwell.write(ordwell.Image(frame), "whole.fts")   # 2880 header bytes, then 30 x 20 samples
    data = (workdir / "whole.fts").read_bytes()
    (workdir / "cut.fts").write_bytes(data[:2880 + 30 * 5 + 7])   # 5 whole rows, a part of the sixth
    ordwell.write(ordwell.Image(pattern(512, 480, 6)), "whole.mtx")
    (workdir / "cut.mtx").write_bytes((workdir / "whole.mtx").read_bytes()[:512 * 479])
    # The command line's caption is the kernel's, Python's its one caption for a warning.
    told = {"cut.fts": "cut.fts ends early: 15 rows are missing", "cut.mtx": "cut.mtx ends early: 1 rows are missing"}
    for name, said in told.items():
        status, _, err = run_cli("info", name, cwd=workdir)
        assert status == 0 and err.splitlines() == [f"ordwell: WARNING: {said}"]
        with pytest.warns(ordwell.OrdwellWarning) as caught:
            image = ordwell.read(name)
        assert [str(w.message) for w in caught] == [f"Warning: {said}"]
    # The pixels the file holds are kept; the rest stay black.
    assert np.array_equal(image.pixels[:479], ordwell.read("whole.mtx").pixels[:479])
    assert not image.pixels[479].any()
    with pytest.warns(ordwell.OrdwellWarning):
        cut = ordwell.read("cut.fts").pixels
    assert np.array_equal(cut[:5], frame[:5]) and np.array_equal(cut[5, :7], frame[5, :7]) and not cut[6:].any()
    # Whole files say nothing.
    for name in ("whole.fts", "whole.mtx"):
        status, _, err = run_cli("info", name, cwd=workdir)
        assert status == 0 and err == ""
    report = batch.run("mirror", ["cut.fts", "whole.fts"], workdir / "out", strict=True, client=client)
    assert report.failed == [("cut.fts", "Warning: " + told["cut.fts"])] and report.done == ["whole.fts"]
    status, out, err = run_cli("batch", "mirror", "--strict", "--workers", "1", "--out", workdir / "cli",
                               "cut.mtx", "whole.mtx", cwd=workdir)
    assert status == 1 and out.decode().startswith("1 done, 1 failed in ")
    assert f"ordwell: cut.mtx: Warning: {told['cut.mtx']}" in err.splitlines()


def test_limits_reach_every_file_of_a_batch_and_a_stack(workdir, client):
    fits = pytest.importorskip("astropy.io.fits")
    rng = np.random.default_rng(8)
    for k in range(3):
        frame = rng.normal(1000, 30, (40, 50)).astype(np.float32)
        frame[k, k] = 60000   # a hot pixel: minmax leaves the sky near 0
        fits.PrimaryHDU(frame).writeto(workdir / f"f{k}.fits")
    files = [f"f{k}.fits" for k in range(3)]
    want = {f: ordwell.read(f, limits="zscale").pixels for f in files}
    report = batch.run("convert", files, workdir / "py", limits="zscale", to=".pgm", client=client)
    assert report.done == files and not report.failed
    status, out, err = run_cli("batch", "convert", "--limits", "zscale", "--to", ".pgm", "--workers", "1",
                               "--out", workdir / "cli", *files, cwd=workdir)
    assert status == 0, err
    for f in files:
        for folder in ("py", "cli"):
            got = ordwell.read(workdir / folder / f.replace(".fits", ".pgm")).pixels
            assert np.array_equal(got, want[f]), (folder, f)
    assert len(np.unique(want[files[0]])) > 100   # zscale shows the sky, not a few grays
    stack = batch.read_stack([workdir / f for f in files], limits="zscale").compute()
    assert all(np.array_equal(stack[k], want[f]) for k, f in enumerate(files))
    with pytest.raises(ValueError, match="bad value for limits"):
        batch.run("convert", files, workdir / "bad", limits="brightest", client=client)
    status, _, err = run_cli("batch", "convert", "--limits", "1,1", "--out", workdir / "bad", *files, cwd=workdir)
    assert status == 2 and "bad value for limits" in err


def test_batch_help_names_every_operation_and_option():
    status, out, err = run_cli("batch", "--help")
    assert status == 0 and not err
    text = out.decode()
    assert text.startswith(batch.USAGE + "\n")
    for word in [op.replace("_", "-") for op in batch.OPERATIONS] + list(batch._BATCH_OPTIONS + batch._BATCH_FLAGS
                                                                         + batch._READ_OPTIONS):
        assert f" {word}" in text, word
    assert run_cli("batch", "filter", "median", "--out", "x", "--help")[:2] == (0, out)


@pytest.fixture
def silent_port():
    """A local port that takes connections and never answers them."""
    with socket.socket() as listener:
        listener.bind(("127.0.0.1", 0))
        listener.listen()
        yield listener.getsockname()[1]


def closed_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def test_an_unreachable_scheduler_is_one_line_not_a_traceback(tmp_path, silent_port, monkeypatch):
    ordwell.write(ordwell.Image(pattern(8, 8, 1)), tmp_path / "a.pgm")
    # The command line: a closed port is told at once (Dask alone would try for
    # 30 s), in one line, with a failing status; the timeout guards against a hang.
    address = f"tcp://127.0.0.1:{closed_port()}"
    done = subprocess.run([EXE, "batch", "mirror", "--scheduler", address, "--out", tmp_path / "out",
                           tmp_path / "a.pgm"], capture_output=True, text=True, timeout=10)
    assert done.returncode == 1 and not done.stdout
    assert done.stderr == f"ordwell: batch: cannot reach the Dask scheduler at {address}: Connection refused\n"
    # Python, client= an address: a port that takes the connection but never
    # speaks Dask fails after the connect time, with nothing written.
    from ordwell import _cluster
    monkeypatch.setattr(_cluster, "CONNECT_SECONDS", 1)
    with pytest.raises(batch.SchedulerUnreachable, match=f"127.0.0.1:{silent_port}"):
        batch.run("mirror", [tmp_path / "a.pgm"], tmp_path / "py", client=f"tcp://127.0.0.1:{silent_port}")
    assert os.listdir(tmp_path / "py") == []
    assert issubclass(batch.SchedulerUnreachable, ConnectionError)


def test_the_batch_command_skips_existing_outputs_newer_than_their_inputs(tmp_path):
    names = ["old.pgm", "new.pgm", "none.pgm"]
    for i, name in enumerate(names):
        ordwell.write(ordwell.Image(pattern(20, 10, i)), tmp_path / name)
    out = tmp_path / "out"
    out.mkdir()
    (out / "new.pgm").write_bytes(b"kept")      # newer than its input: kept
    (out / "old.pgm").write_bytes(b"stale")
    os.utime(out / "old.pgm", (1, 1))          # older than its input: made again
    status, stdout, err = run_cli("batch", "flip", "--skip-existing", "--workers", "1", "--out", out,
                                  *(tmp_path / n for n in names))
    assert status == 0, err
    assert stdout.decode().startswith("3 done, 0 failed")
    assert (out / "new.pgm").read_bytes() == b"kept"
    for name in ("old.pgm", "none.pgm"):
        assert (ordwell.read(out / name).pixels == ordwell.read(tmp_path / name).pixels[::-1]).all(), name


def test_read_stack_is_reached_from_the_top_without_importing_dask():
    assert ordwell.read_stack is batch.read_stack and "read_stack" in ordwell.__all__
    probe = ("import sys, ordwell; assert 'dask' not in sys.modules; ordwell.read_stack; "
             "assert 'dask' not in sys.modules; print('ok')")
    done = subprocess.run([sys.executable, "-c", probe], capture_output=True, text=True,
                          env=dict(os.environ, PYTHONPATH=os.path.dirname(os.path.dirname(ordwell.__file__))))
    assert done.stdout == "ok\n", done.stderr


def test_fit_is_written_as_fits_by_every_front_end(workdir, client):
    frame = pattern(37, 19, 8)
    ordwell.write(ordwell.Image(frame), "a.pgm")
    ordwell.write(ordwell.Image(frame), "python.fit")
    ordwell.write(ordwell.Image(frame), "reference.fits")
    assert run_cli("convert", "a.pgm", "cli.fit")[0] == 0
    report = batch.run("convert", ["a.pgm"], workdir / "out", to="fit", client=client)
    assert report.done == ["a.pgm"]
    reference = (workdir / "reference.fits").read_bytes()
    assert reference.startswith(b"SIMPLE  =                    T")
    for made in ("python.fit", "cli.fit", "out/a.fit"):
        assert (workdir / made).read_bytes() == reference, made
    assert (ordwell.read("cli.fit").pixels == frame).all()


def test_a_rect_is_checked_before_any_work_and_against_each_file(tmp_path, client):
    small, large = tmp_path / "small.pgm", tmp_path / "large.pgm"
    ordwell.write(ordwell.Image(pattern(10, 10, 1)), small)
    ordwell.write(ordwell.Image(pattern(40, 30, 2)), large)
    out = tmp_path / "out"
    # Reversed fits no image: refused at once, nothing written.
    with pytest.raises(ValueError, match=r"^rect must be inside the image, 0 <= left < right and 0 <= top < bottom, not 5,5,2,2$"):
        batch.run("histogram", [small, large], out, rect=(5, 5, 2, 2), client=client)
    assert not out.exists() or not os.listdir(out)
    # Past one file's sides: that file fails alone, with the reason.
    report = batch.run("histogram", [small, large], out, rect=(0, 0, 20, 20), client=client)
    assert report.done == [str(large)]
    assert report.failed == [(str(small), "ValueError: rect must be inside the 10 x 10 image, 0 <= left < right <= 10 "
                                          "and 0 <= top < bottom <= 10, not 0,0,20,20")]
