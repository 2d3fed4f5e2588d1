#!/usr/bin/python3
"""Whole 8192 x 8192 frames on every core: median, Sobel, gaussian, rotate,
scale and map, Ordwell at its default thread count and at one thread against
OpenCV at its default and at one thread (cv2.setNumThreads), all in this one
process; then 4 Python threads each calling ordwell.filter(..., "median")
against 1 thread doing the same calls (each call on one kernel thread, so
the figure is what the GIL lets through).

    /usr/bin/python3 bench/threads_speed.py [--build build] [--side N] [--runs N]

Each figure is the median of --runs timed calls (time.perf_counter) after one
call to warm up; the machine may be shared, so take the figures of a quiet
moment. OpenCV (python3-opencv, `bash tools/deps.sh bench`) is optional: its
columns are left empty without it.
"""
import argparse
import os
import statistics
import sys
import threading
import time


def timed(call, runs):
    call()
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        call()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def threads_rate(work, threads, calls):
    """Calls per second when `threads` Python threads share `calls` calls of work(i)."""
    barrier = threading.Barrier(threads + 1)

    def run(k):
        barrier.wait()
        for i in range(k, calls, threads):
            work(i)

    pool = [threading.Thread(target=run, args=(k,)) for k in range(threads)]
    for t in pool:
        t.start()
    barrier.wait()
    start = time.perf_counter()
    for t in pool:
        t.join()
    return calls / (time.perf_counter() - start)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(here, "..", "build"))
    parser.add_argument("--side", type=int, default=8192)
    parser.add_argument("--runs", type=int, default=9)
    opts = parser.parse_args()
    sys.path.insert(0, os.path.join(os.path.abspath(opts.build), "python"))

    import numpy as np

    import ordwell
    try:
        import cv2
    except ImportError:
        cv2 = None

    side = opts.side
    rng = np.random.default_rng(1)
    pixels = rng.integers(0, 256, (side, side), dtype=np.uint8)
    image = ordwell.Image(pixels)
    lut = np.clip((np.arange(256) - 30) * 255 // 190, 0, 255).astype(np.uint8)
    width, height = 1024, 768  # a result is at most 1024 a side, as the Scale dialog makes it

    def cv_sobel(a):
        gx = cv2.Sobel(a, cv2.CV_32F, 1, 0, ksize=3)
        gy = cv2.Sobel(a, cv2.CV_32F, 0, 1, ksize=3)
        return cv2.convertScaleAbs(cv2.magnitude(gx, gy))

    # (what, Ordwell's call with its threads, OpenCV's call or None)
    cases = [
        ("median 3 x 3", lambda t: ordwell.filter(image, "median", threads=t),
         lambda: cv2.medianBlur(pixels, 3)),
        ("Sobel magnitude", lambda t: ordwell.filter(image, "sobel", threads=t), lambda: cv_sobel(pixels)),
        ("gaussian 3 x 3", lambda t: ordwell.filter(image, "gaussian", threads=t),
         lambda: cv2.GaussianBlur(pixels, (3, 3), 0)),
        ("rotate left", lambda t: ordwell.rotate_left(image, threads=t),
         lambda: cv2.rotate(pixels, cv2.ROTATE_90_COUNTERCLOCKWISE)),
        (f"scale to {width} x {height}", lambda t: ordwell.scale(image, width, height, threads=t),
         lambda: cv2.resize(pixels, (width, height), interpolation=cv2.INTER_NEAREST)),
        ("map --stretch --apply", lambda t: ordwell.map(image, stretch=(30, 220), apply=True, threads=t),
         lambda: cv2.LUT(pixels, lut)),
    ]

    cores = os.cpu_count()
    cv_threads = cv2.getNumThreads() if cv2 else 0
    print(f"{side} x {side} frames, median of {opts.runs} runs; {cores} processors; "
          f"Ordwell's default {ordwell_threads()} threads"
          + (f", OpenCV {cv2.__version__} default {cv_threads} threads" if cv2 else ", no OpenCV"))
    print()
    print("| operation | Ordwell, default | Ordwell, 1 thread | speed-up | OpenCV, default | OpenCV, 1 thread |")
    print("|---|---:|---:|---:|---:|---:|")
    for name, ours, theirs in cases:
        many = timed(lambda: ours(0), opts.runs)
        one = timed(lambda: ours(1), opts.runs)
        cv_many = cv_one = None
        if cv2:
            cv2.setNumThreads(cv_threads)
            cv_many = timed(theirs, opts.runs)
            cv2.setNumThreads(1)
            cv_one = timed(theirs, opts.runs)
            cv2.setNumThreads(cv_threads)
        ms = lambda s: "" if s is None else f"{s * 1000:.1f} ms"  # noqa: E731
        print(f"| {name} | {ms(many)} | {ms(one)} | {one / many:.1f} x | {ms(cv_many)} | {ms(cv_one)} |")

    # Python threads: different images, one kernel thread a call.
    images = [ordwell.Image(rng.integers(0, 256, (side, side), dtype=np.uint8)) for _ in range(4)]
    calls = 16
    ours = lambda i: ordwell.filter(images[i % 4], "median", threads=1)  # noqa: E731
    one, four = threads_rate(ours, 1, calls), threads_rate(ours, 4, calls)
    print()
    print("| 4 Python threads against 1, median | 1 thread | 4 threads | ratio |")
    print("|---|---:|---:|---:|")
    print(f"| Ordwell (threads=1 a call) | {one:.1f} calls/s | {four:.1f} calls/s | {four / one:.2f} x |")
    if cv2:
        cv2.setNumThreads(1)
        arrays = [np.asarray(i.pixels) for i in images]
        theirs = lambda i: cv2.medianBlur(arrays[i % 4], 3)  # noqa: E731
        one, four = threads_rate(theirs, 1, calls), threads_rate(theirs, 4, calls)
        print(f"| OpenCV (setNumThreads(1)) | {one:.1f} calls/s | {four:.1f} calls/s | {four / one:.2f} x |")


def ordwell_threads():
    """The count a call with threads=0 takes: ORDWELL_THREADS, else the processors."""
    value = os.environ.get("ORDWELL_THREADS", "")
    return int(value) if value.isdigit() and int(value) > 0 else os.cpu_count()


if __name__ == "__main__":
    main()
