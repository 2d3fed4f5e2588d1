// The program's start: which part of it the arguments ask for.
#include "app/start.h"

#include "app/cli.h"
#include "app/cli_batch.h"
#include "app/desktop.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

bool IsDesktopCommandLine(int argc, char** argv)
{
    if (argc < 2) return true;
    const char* a = argv[1];
    static const char* const options[] = {"--screen", "--scale", "--headless", "--script"};
    for (const char* o : options)
        if (std::strcmp(a, o) == 0) return true;
    if (a[0] == '-') return false;
    // A file to open: one that exists, or a name that looks like a path.
    struct stat st;
    return stat(a, &st) == 0 || std::strchr(a, '.') || std::strchr(a, '/');
}

int OrdwellMain(int argc, char** argv)
{
    if (argc >= 2 && IsCliCommand(argv[1])) return RunCommandLine(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "batch") == 0) return RunBatchCommand(argc, argv);
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        PrintUsage(stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        PrintVersion(stdout);
        return 0;
    }
    if (IsDesktopCommandLine(argc, argv)) return RunDesktop(argc, argv);
    std::fprintf(stderr, "ordwell: unknown %s %s\n", argv[1][0] == '-' ? "option" : "command", argv[1]);
    PrintUsage(stderr);
    return 2;
}
