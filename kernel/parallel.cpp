// Threads for one call: the count a call asks for, and the bands it runs.
#include "kernel/parallel.h"

#include <cerrno>
#include <cstdlib>
#include <thread>
#include <vector>

int ThreadCount(int requested)
{
#ifdef __EMSCRIPTEN__
    // The browser edition runs without threads; no result depends on how
    // many there are.
    (void)requested;
    return 1;
#else
    long n = requested;
    if (n <= 0) {
        n = 0;
        // getenv is read on each call, never cached: the kernel keeps nothing.
        if (const char* text = std::getenv("ORDWELL_THREADS")) {
            char* end = nullptr;
            errno = 0;
            const long v = std::strtol(text, &end, 10);
            if (errno == 0 && end != text && *end == '\0' && v > 0) n = v;
        }
        if (n <= 0) n = (long)std::thread::hardware_concurrency();
        if (n <= 0) n = 1;  // the count is not known
    }
    return (int)std::min<long>(n, PARALLEL_MAX_THREADS);
#endif
}

int ParallelBands(int64_t rows, int threads, int64_t rowWork)
{
    if (rows <= 1) return 1;
    const int64_t work = rows * std::max<int64_t>(rowWork, 1);
    const int64_t worth = std::max<int64_t>(work / PARALLEL_MIN_BAND, 1);
    // Finding the processor count reads a file of the system's: a call too
    // small to share is not kept waiting for it.
    if (worth == 1) return 1;
    return (int)std::min<int64_t>({(int64_t)ThreadCount(threads), worth, rows});
}

void ParallelJobs(int n, const std::function<void(int job)>& job)
{
    if (n <= 1) {
        if (n == 1) job(0);
        return;
    }
    std::vector<std::thread> started;
    std::vector<int> left;  // jobs that got no thread
    try {
        started.reserve((size_t)n - 1);
        left.reserve((size_t)n - 1);
    } catch (...) {  // no room for the list: every job here
        for (int i = 0; i < n; ++i) job(i);
        return;
    }
    for (int i = 1; i < n; ++i) {
        try {
            started.emplace_back([&job, i] { job(i); });
        } catch (...) {  // no thread to be had (std::system_error)
            left.push_back(i);
        }
    }
    job(0);
    for (int i : left) job(i);
    for (std::thread& t : started) t.join();
}

void ParallelRows(int64_t rows, int threads, const std::function<void(int64_t begin, int64_t end)>& band,
                  int64_t rowWork)
{
    if (rows <= 0) return;
    const int n = ParallelBands(rows, threads, rowWork);
    ParallelJobs(n, [&](int i) { band(BandStart(rows, n, i), BandStart(rows, n, i + 1)); });
}
