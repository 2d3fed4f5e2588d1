// `ordwell batch OPERATION ARGS... --out DIR FILE...`: the Python package's
// batch on a local Dask cluster, run by Debian's python3 (ordwell.batch).
#pragma once

// argv[1] is "batch". Replaces the process; returns 1 only when python3 cannot be started.
int RunBatchCommand(int argc, char** argv);
