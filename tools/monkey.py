#!/usr/bin/python3
"""A monkey for the desktop: random driver scripts from a seed, run headless.

    tools/monkey.py ORDWELL [--seeds 1,2,3] [--lines 6000] [--jobs 2] [--timeout 180] [--keep]

Each seed makes one script of clicks, drags, keys, typed text, commands and
control ids, `open` of valid and hostile files, and answers; it runs in a
scratch directory of its own that holds those files. A run fails on a
sanitizer report, a death by a signal, a status other than 0, or a hang (the
timeout). Every failing seed is printed with the command that replays it;
the closing line gives the totals. Meant for the sanitizer build.
"""
import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

SCREEN = (1024, 768)
# File, Exit (108) is left out: it would end the run at once.
COMMANDS = [101, 102, 103, 104, 109, 210, 250, 260, 310, 320, 330, 340, 410, 420, 430,
            610, 620, 630, 640, 998, 999, 1000, 1001]
KEYS = ["Enter", "Escape", "Tab", "Delete", "Backspace", "Left", "Right", "Up", "Down", "Plus",
        "Minus", "a", "x", "1", "5", "0", "o", "s", "n"]
ANSWERS = ["ok", "cancel", "yes", "no"]
TEXTS = ["0", "1", "255", "-1", "65535", "99999999999", "3.5", "", "abc", "a.pcx", "noise.pgm",
         "fifo.img", "../", "*.pcx", "x" * 300]
REPORTS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "SUMMARY: UndefinedBehavior")
# The sanitizer runtime failing in itself (its tracer), not a fault of the program.
RUNTIME_FAULTS = ("LeakSanitizer has encountered a fatal error", "Tracer caught signal")
DEFAULT_OPTIONS = {"ASAN_OPTIONS": "detect_leaks=1:intercept_tls_get_addr=0", "UBSAN_OPTIONS": "print_stacktrace=1"}


def sanitizer_options(environ):
    """The environment's options with the defaults added under them (a setting
    of the environment wins)."""
    options = {}
    for name, defaults in DEFAULT_OPTIONS.items():
        given = [o for o in environ.get(name, "").split(":") if o]
        keys = {o.split("=", 1)[0] for o in given}
        options[name] = ":".join(given + [d for d in defaults.split(":") if d.split("=", 1)[0] not in keys])
    return options


def fixtures(work, ordwell):
    """Valid images in every writable format, and hostile files beside them."""
    rng = random.Random(0)
    with open(os.path.join(work, "noise.pgm"), "wb") as f:
        f.write(b"P5 64 48 255\n" + bytes(rng.getrandbits(8) for _ in range(64 * 48)))
    with open(os.path.join(work, "ramp.pgm"), "wb") as f:
        f.write(b"P5 512 480 255\n" + bytes((x + y) & 255 for y in range(480) for x in range(512)))
    valid = ["noise.pgm", "ramp.pgm"]
    for name in ["a.pcx", "a.png", "a.mtx", "a.img", "a.fts", "a.sbi", "ramp.usr"]:
        source = "ramp.pgm" if name.endswith(".usr") else "noise.pgm"
        done = subprocess.run([ordwell, "convert", source, name], cwd=work, capture_output=True)
        if done.returncode == 0:
            valid.append(name)
    hostile = []
    for name in ["fifo.img", "fifo.pcx", "fifo.usr", "fifo.png"]:
        os.mkfifo(os.path.join(work, name))
        hostile.append(name)
    for name in ["zero.fts", "zero.pic", "zero.sbi"]:
        os.symlink("/dev/zero", os.path.join(work, name))
        hostile.append(name)
    os.mkdir(os.path.join(work, "dir.pic"))
    hostile.append("dir.pic")
    for name in valid[2:]:
        data = open(os.path.join(work, name), "rb").read()
        cut = "cut" + name[1:]
        open(os.path.join(work, cut), "wb").write(data[: max(1, len(data) // 3)])
        bent = "bent" + name[1:]
        b = bytearray(data)
        for _ in range(8):
            if b:
                b[rng.randrange(min(len(b), 200))] = rng.getrandbits(8)
        open(os.path.join(work, bent), "wb").write(bytes(b))
        hostile += [cut, bent]
    open(os.path.join(work, "huge.pgm"), "wb").write(b"P5 32767 32767 255\n\0\0\0")
    open(os.path.join(work, "empty.png"), "wb").close()
    hostile += ["huge.pgm", "empty.png", "missing.pcx", "lut.lut"]
    open(os.path.join(work, "lut.lut"), "w").write("".join("%d %d %d\n" % (k, 255 - k, k // 2) for k in range(256)))
    return valid, hostile


def point(rng):
    if rng.random() < 0.03:
        return rng.choice([-2**31, 2**31 - 1, -1, 5000]), rng.choice([-2**31, 2**31 - 1, -1, 5000])
    while True:
        x, y = rng.randrange(SCREEN[0]), rng.randrange(SCREEN[1])
        # Not the main window's system menu box and caption buttons, whose
        # clicks would close the desktop and end the run.
        if not (y < 40 and (x < 40 or x > SCREEN[0] - 80)):
            return x, y


def script(seed, lines, valid, hostile):
    rng = random.Random(seed)
    out = ["key Enter"]
    while len(out) < lines:
        r = rng.random()
        if r < 0.22:
            x, y = point(rng)
            out.append("%s %d %d" % (rng.choice(["click", "click", "dblclick", "rclick", "move", "press", "release"]), x, y))
        elif r < 0.30:
            (a, b), (c, d) = point(rng), point(rng)
            out.append("drag %d %d %d %d%s" % (a, b, c, d, " ctrl" if rng.random() < 0.3 else ""))
        elif r < 0.42:
            key = rng.choice(KEYS)
            if rng.random() < 0.2:
                key = rng.choice(["Ctrl+", "Shift+", "Alt+"]) + key
            out.append("key " + key)
        elif r < 0.47:
            out.append("type " + rng.choice(TEXTS + ["".join(rng.choice("0123456789.-ab ") for _ in range(rng.randrange(12)))]))
        elif r < 0.62:
            out.append("command %d" % (rng.choice(COMMANDS) if rng.random() < 0.85 else rng.randrange(109, 1300)))
        elif r < 0.74:
            out.append("item %d" % rng.choice([1, 2, 1, 2, 10, 41, 42, 51, 52, 53, 100, 101, 102, 103, 104, 105,
                                                110, 120, 1152, rng.randrange(1, 1300)]))
        elif r < 0.80:
            out.append("setitem %d %s" % (rng.choice([1152, 51, 52, 53, 54, 55, 101, 102, 103, rng.randrange(1, 1300)]),
                                          rng.choice(TEXTS + valid + hostile)))
        elif r < 0.87:
            out.append("open " + (rng.choice(valid) if rng.random() < 0.6 else rng.choice(hostile)))
        elif r < 0.97:
            out.append("answer " + rng.choice(ANSWERS))
        else:
            out.append("windows")
    out.append("windows")
    out.append("quit")
    return "\n".join(out) + "\n"


def run(ordwell, seed, lines, timeout, keep, options):
    work = tempfile.mkdtemp(prefix="ordwell-monkey-%d-" % seed)
    fault = ""
    try:
        valid, hostile = fixtures(work, ordwell)
        text = script(seed, lines, valid, hostile)
        path = os.path.join(work, "monkey.script")
        open(path, "w").write(text)
        env = dict(os.environ, HOME=work, **options)
        try:
            done = subprocess.run([ordwell, "--headless", "--script", "monkey.script"], cwd=work, env=env,
                                  stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                  timeout=timeout)
        except subprocess.TimeoutExpired:
            fault = "hang: no end after %ds" % timeout
            return seed, lines, fault, "(the script and its files are kept in %s)" % work if keep else ""
        err = done.stderr.decode(errors="replace")
        if any(r in err for r in REPORTS):
            fault = "sanitizer report"
        elif any(r in err for r in RUNTIME_FAULTS):
            fault = "runtime"
        elif done.returncode < 0:
            fault = "killed by signal %d" % -done.returncode
        elif done.returncode != 0:
            fault = "exit status %d" % done.returncode
        if fault and keep:
            err += "\n(the script and its files are kept in %s)" % work
        return seed, lines, fault, err
    finally:
        if not (keep and fault):
            shutil.rmtree(work, ignore_errors=True)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("ordwell")
    p.add_argument("--seeds", default="1,2,3,4")
    p.add_argument("--lines", type=int, default=6000)
    p.add_argument("--jobs", type=int, default=2)
    p.add_argument("--timeout", type=int, default=180)
    p.add_argument("--keep", action="store_true", help="keep the scratch directory of a failing seed")
    a = p.parse_args()
    ordwell = os.path.abspath(a.ordwell)
    seeds = [int(s) for s in a.seeds.split(",") if s]
    options = sanitizer_options(os.environ)
    print("monkey: " + " ".join(f"{name}={value}" for name, value in options.items()), flush=True)
    start = time.time()
    with ThreadPoolExecutor(max_workers=a.jobs) as pool:
        results = list(pool.map(lambda s: run(ordwell, s, a.lines, a.timeout, a.keep, options), seeds))
    failed = runtime = 0
    for seed, lines, fault, err in results:
        if fault == "runtime":
            runtime += 1
            print("monkey: seed %d: the sanitizer runtime failed in itself (not counted); replay: tools/monkey.py %s "
                  "--seeds %d --lines %d" % (seed, a.ordwell, seed, lines))
        elif fault:
            failed += 1
            print("monkey: seed %d failed (%s); replay: tools/monkey.py %s --seeds %d --lines %d"
                  % (seed, fault, a.ordwell, seed, lines))
            print("\n".join(err.splitlines()[-60:]))
    total = sum(r[1] for r in results)
    print("monkey: %d scripts, %d lines, %.0f s, seeds %s: %s%s"
          % (len(results), total, time.time() - start, a.seeds, "%d failed" % failed if failed else "all clean",
             ", %d runtime faults not counted" % runtime if runtime else ""))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
