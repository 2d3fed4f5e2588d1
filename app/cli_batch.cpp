// The batch command: python3 -m ordwell.batch with the rest of the words,
// the package found beside the executable in a build tree, or where
// `cmake --install` put it relative to the executable's folder, wherever the
// installation lies; else wherever python3 finds it (pip).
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

// The folder holding the package ordwell/, or "" when none of ours is found.
std::string PackageDir()
{
    const std::string exeDir = ExecutableDir();
    const std::string installed = ORDWELL_PYTHON_DIR;
    std::vector<std::string> candidates;
    if (!exeDir.empty()) candidates.push_back(exeDir + "/python");
    if (!installed.empty() && installed[0] == '/')
        candidates.push_back(installed);
    else if (!installed.empty() && !exeDir.empty())
        candidates.push_back(exeDir + "/" + installed);
    for (const std::string& dir : candidates)
        if (access((dir + "/ordwell/__init__.py").c_str(), R_OK) == 0) return dir;
    return "";
}

}  // namespace

int RunBatchCommand(int argc, char** argv)
{
    const std::string packageDir = PackageDir();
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
