// Rows of one call split across threads. A whole-frame operation hands
// ParallelRows its row count and a routine that does rows [begin, end); the
// rows are cut into consecutive bands, one a thread, and the call returns
// when every band is done. The threads are started for the call and end with
// it: the kernel keeps no pool and no other state between calls, so any
// thread may run any operation at any time.
//
// Results are the same for every thread count as long as each band writes
// only its own output rows, and anything summed over bands (histogram counts)
// is kept a part per band and added in band order after the run, which is how
// every caller uses it.
#pragma once
#include <algorithm>
#include <cstdint>
#include <functional>

// The most threads one call starts, whatever is asked.
constexpr int PARALLEL_MAX_THREADS = 256;
// A band of less work than this (rows x pixels a row) costs more to start on
// a thread than it saves: smaller frames run on the caller's thread alone and
// larger ones get at most one band for each such amount of work.
constexpr int64_t PARALLEL_MIN_BAND = 128 * 1024;

// requested > 0 wins; 0 (or less) means ORDWELL_THREADS from the environment
// when it is a positive whole number, else the processor count. The result is
// 1 ... PARALLEL_MAX_THREADS.
int ThreadCount(int requested);

// How many bands `rows` rows of `rowWork` pixels each make on
// ThreadCount(threads) threads: 1 when the work is too small to share.
int ParallelBands(int64_t rows, int threads, int64_t rowWork);

// The first row of band i of n over `rows` rows (i = n gives rows): bands
// differ in size by at most one row.
inline int64_t BandStart(int64_t rows, int n, int i) { return rows / n * i + std::min<int64_t>(i, rows % n); }

// Runs job(0) ... job(n - 1) at once, job 0 on the caller's thread and each
// other on a thread of its own, and returns when all are done. A job that
// cannot get a thread runs on the caller's thread after job 0, so what the
// jobs compute never depends on it. job must not throw.
void ParallelJobs(int n, const std::function<void(int job)>& job);

// band(begin, end) over the ParallelBands(rows, threads, rowWork) bands that
// cover rows 0 ... rows - 1, through ParallelJobs. rowWork is the pixels one
// row costs (its width, or the pixels it writes).
void ParallelRows(int64_t rows, int threads, const std::function<void(int64_t begin, int64_t end)>& band,
                  int64_t rowWork);
