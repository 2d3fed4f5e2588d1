#!/usr/bin/python3
"""Files per second for `filter median` over 1024 x 1024 PGM frames:
`ordwell.batch.run` on a given local cluster of WORKERS single-threaded
workers against `xargs -P WORKERS` of the command line, one process a file.

    /usr/bin/python3 bench/batch_speed.py [--build build] [--workers 8] [--threads 1] [--files 2000]
                                          [--runs 3] [--dir /dev/shm] [--dir /var/tmp]

--threads gives each worker several threads (each runs files in a helper
process of its own); xargs then runs workers x threads processes at once.

Each --dir is a folder the frames and outputs go in (default: /dev/shm, a
memory file system, and /var/tmp, the disk); each rate is the best of --runs
runs (the machine may be shared). Before the timed runs the cluster serves a
few files, which starts its helper processes, as a client used before has.
The target: the batch at least 2 x the rate of xargs, since it starts no
process for a file. The batch's outputs are checked against the command
line's.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time


def main():
    # The workers are spawned processes that import this file again: all
    # work stays under the __main__ guard.
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(here, "..", "build"))
    parser.add_argument("--workers", type=int, default=8)
    parser.add_argument("--threads", type=int, default=1)
    parser.add_argument("--files", type=int, default=2000)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--dir", action="append", help="where the frames go (repeatable)")
    opts = parser.parse_args()
    build = os.path.abspath(opts.build)
    sys.path.insert(0, os.path.join(build, "python"))

    import logging

    import numpy as np
    from distributed import Client, LocalCluster

    import ordwell
    from ordwell import batch

    exe = os.path.join(build, "ordwell")
    workers, count = opts.workers, opts.files
    parallel = workers * opts.threads
    cluster = LocalCluster(n_workers=workers, threads_per_worker=opts.threads, processes=True, host="127.0.0.1",
                           dashboard_address=None, silence_logs=logging.ERROR)
    client = Client(cluster)
    print(f"cores {os.cpu_count()}, {workers} workers of {opts.threads} threads, {count} frames of 1024 x 1024, "
          f"best of {opts.runs}")
    try:
        for place in opts.dir or ["/dev/shm", "/var/tmp"]:
            root = tempfile.mkdtemp(prefix="ordwell-batch-speed-", dir=place)
            try:
                rng = np.random.default_rng(1)
                frames = []
                for i in range(count):
                    path = os.path.join(root, f"frame{i:04d}.pgm")
                    ordwell.write(ordwell.Image(rng.integers(0, 256, (1024, 1024), dtype=np.uint8)), path)
                    frames.append(path)
                cli_out = os.path.join(root, "cli")
                words = "".join(f"filter\n{f}\n{os.path.join(cli_out, os.path.basename(f))}\nmedian\n" for f in frames)
                xargs = []
                for _ in range(opts.runs):
                    shutil.rmtree(cli_out, ignore_errors=True)
                    os.mkdir(cli_out)
                    t = time.perf_counter()
                    subprocess.run(["xargs", "-d", "\n", "-P", str(parallel), "-n", "4", exe], input=words.encode(),
                                   check=True)
                    xargs.append(count / (time.perf_counter() - t))
                batch.run("filter", frames[:parallel * 8], os.path.join(root, "warm"), "median", client=client)
                rates = []
                for run in range(opts.runs):
                    out = os.path.join(root, "batch")
                    shutil.rmtree(out, ignore_errors=True)
                    report = batch.run("filter", frames, out, "median", client=client)
                    assert len(report.done) == count, report.text
                    rates.append(count / report.seconds)
                same = all(open(os.path.join(cli_out, os.path.basename(f)), "rb").read() ==
                           open(os.path.join(root, "batch", os.path.basename(f)), "rb").read() for f in frames)
            finally:
                shutil.rmtree(root, ignore_errors=True)
            print(f"{place}:")
            print(f"  xargs -P {parallel} ordwell filter: {max(xargs):7.1f} files/s  "
                  f"(runs: {', '.join(f'{r:.1f}' for r in xargs)})")
            print(f"  batch.run, {workers} x {opts.threads}:      {max(rates):7.1f} files/s  "
                  f"(runs: {', '.join(f'{r:.1f}' for r in rates)})")
            print(f"  batch / xargs = {max(rates) / max(xargs):.2f} (target 2: "
                  f"{'met' if max(rates) >= 2 * max(xargs) else 'NOT met'}); outputs identical: {same}")
    finally:
        client.close()
        cluster.close()


if __name__ == "__main__":
    main()
