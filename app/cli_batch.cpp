// The batch command: python3 -m ordwell.batch with the rest of the words,
// the package found beside the executable in a build tree, or where
// `cmake --install` put it.
#include "app/cli_batch.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#ifndef ORDWELL_PYTHON
#define ORDWELL_PYTHON "/usr/bin/python3"
#endif
#ifndef ORDWELL_PYTHON_DIR
#define ORDWELL_PYTHON_DIR ""
#endif

namespace {

std::string ExecutableDir()
{
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "";
    std::string p(path, (size_t)n);
    return p.substr(0, p.rfind('/'));
}

}  // namespace

int RunBatchCommand(int argc, char** argv)
{
    std::string packageDir;
    for (std::string dir : {ExecutableDir() + "/python", std::string(ORDWELL_PYTHON_DIR)})
        if (!dir.empty() && access((dir + "/ordwell/__init__.py").c_str(), R_OK) == 0) {
            packageDir = dir;
            break;
        }
    if (!packageDir.empty()) {
        const char* old = std::getenv("PYTHONPATH");
        std::string path = packageDir + (old && *old ? ":" + std::string(old) : "");
        setenv("PYTHONPATH", path.c_str(), 1);
    }
    std::vector<char*> args = {(char*)ORDWELL_PYTHON, (char*)"-m", (char*)"ordwell.batch"};
    for (int i = 2; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    execv(ORDWELL_PYTHON, args.data());
    std::fprintf(stderr, "ordwell: batch: cannot run %s: %s\n", ORDWELL_PYTHON, std::strerror(errno));
    return 1;
}
