#!/usr/bin/python3
"""Files per second for `filter median` over 1024 x 1024 frames: one command-line
process per file, one after another, against ordwell.batch on a local cluster
of single-threaded worker processes (the cluster's start is timed apart).

    /usr/bin/python3 bench/batch_speed.py [--build build] [--workers N] [--files N] [--runs N]

Workers default to the cores, at most 8 (the machine may be shared). The
target: batch rate >= 0.8 x workers x the single-process rate. Each rate is
the best of --runs runs, to keep out the noise of other work on the machine.
"""
import argparse
import os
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
    parser.add_argument("--workers", type=int, default=min(os.cpu_count() or 1, 8))
    parser.add_argument("--files", type=int, default=0, help="frames (default 160 x workers)")
    parser.add_argument("--runs", type=int, default=3)
    opts = parser.parse_args()
    build = os.path.abspath(opts.build)
    sys.path.insert(0, os.path.join(build, "python"))

    import numpy as np

    import ordwell
    from ordwell import batch

    exe = os.path.join(build, "ordwell")
    workers = opts.workers
    count = opts.files or 160 * workers

    with tempfile.TemporaryDirectory() as root:
        rng = np.random.default_rng(1)
        frames = []
        for i in range(count):
            path = os.path.join(root, f"frame{i:04d}.pgm")
            ordwell.write(ordwell.Image(rng.integers(0, 256, (1024, 1024), dtype=np.uint8)), path)
            frames.append(path)
        cli_out = os.path.join(root, "cli")
        os.mkdir(cli_out)

        single = []
        sample = frames[: min(count, 200)]
        for _ in range(opts.runs):
            t = time.perf_counter()
            for f in sample:
                subprocess.run([exe, "filter", f, os.path.join(cli_out, os.path.basename(f)), "median"], check=True)
            single.append(len(sample) / (time.perf_counter() - t))
        single_rate = max(single)

        # The machine's own ceiling for this work: as many command-line
        # processes at once as there are workers (the disk's syncs are shared).
        from concurrent.futures import ThreadPoolExecutor
        parallel = []
        for _ in range(opts.runs):
            t = time.perf_counter()
            with ThreadPoolExecutor(workers) as pool:
                list(pool.map(lambda f: subprocess.run(
                    [exe, "filter", f, os.path.join(cli_out, os.path.basename(f)), "median"], check=True), frames))
            parallel.append(count / (time.perf_counter() - t))
        parallel_rate = max(parallel)

        t = time.perf_counter()
        cluster, client = batch._local_cluster(workers)
        start_seconds = time.perf_counter() - t
        try:
            batch.run("filter", frames[:workers * 4], os.path.join(root, "warm"), "median", client=client)
            rates = []
            for run in range(opts.runs):
                report = batch.run("filter", frames, os.path.join(root, f"batch{run}"), "median", client=client)
                assert len(report.done) == count, report.text
                rates.append(count / report.seconds)
        finally:
            client.close()
            cluster.close()
        batch_rate = max(rates)
        same = all(open(os.path.join(cli_out, os.path.basename(f)), "rb").read() ==
                   open(os.path.join(root, "batch0", os.path.basename(f)), "rb").read() for f in sample)

    target = 0.8 * workers * single_rate
    print(f"cores {os.cpu_count()}, workers {workers}, frames {count} of 1024 x 1024, best of {opts.runs}")
    print(f"one process per file: {single_rate:8.1f} files/s  (runs: {', '.join(f'{r:.1f}' for r in single)})")
    print(f"{workers} processes at once:  {parallel_rate:8.1f} files/s  (runs: {', '.join(f'{r:.1f}' for r in parallel)})")
    print(f"batch, {workers} workers:  {batch_rate:8.1f} files/s  (runs: {', '.join(f'{r:.1f}' for r in rates)})")
    print(f"cluster start: {start_seconds:.2f} s (not in the batch rate)")
    print(f"batch / (processes at once) = {batch_rate / parallel_rate:.2f}")
    print(f"batch / (workers x single) = {batch_rate / (workers * single_rate):.2f}  (target 0.8: "
          f"{'met' if batch_rate >= target else 'NOT met'}); outputs identical to the command line's: {same}")


if __name__ == "__main__":
    main()
