#!/usr/bin/env python3
"""Whole-process timing: runs two commands alternately (A, B, A, B, ...) so
both see the same machine load, and prints each one's median wall time and
the ratio A / B.

    python3 bench/alternate.py [--runs N] [--warmup W] -- COMMAND A ... -- COMMAND B ...
"""
import statistics
import subprocess
import sys
import time


def main(argv):
    runs, warmup = 41, 5
    args = list(argv)
    while args and args[0] != "--":
        opt = args.pop(0)
        if opt == "--runs":
            runs = int(args.pop(0))
        elif opt == "--warmup":
            warmup = int(args.pop(0))
        else:
            sys.exit(f"unknown option {opt}\n" + __doc__)
    commands = []
    for a in args:
        if a == "--":
            commands.append([])
        else:
            commands[-1].append(a)
    if len(commands) != 2:
        sys.exit(__doc__)
    times = [[], []]
    for i in range(warmup + runs):
        for k, cmd in enumerate(commands):
            t0 = time.perf_counter()
            r = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            t = time.perf_counter() - t0
            if r.returncode != 0:
                sys.exit(f"failed ({r.returncode}): {' '.join(cmd)}")
            if i >= warmup:
                times[k].append(t)
    med = [statistics.median(t) * 1000 for t in times]
    for k, cmd in enumerate(commands):
        print(f"{med[k]:8.2f} ms  {' '.join(cmd)}")
    print(f"ratio A/B: {med[0] / med[1]:.3f}")


if __name__ == "__main__":
    main(sys.argv[1:])
