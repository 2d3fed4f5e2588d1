// main(): a command name runs the command line; the desktop's options or
// file names start the desktop; anything else gets the usage.
#include "app/cli.h"
#include "app/desktop.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

int Run(int argc, char** argv)
{
    if (argc >= 2 && FindCliCommand(argv[1])) return RunCommandLine(argc, argv);
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        PrintUsage(stdout);
        return 0;
    }
    if (IsDesktopCommandLine(argc, argv)) return RunDesktop(argc, argv);
    PrintUsage(stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    // A file-size limit makes a write fail (and the save say so and remove
    // its temporary) instead of killing the process.
    std::signal(SIGXFSZ, SIG_IGN);
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "ordwell: ERROR: Not enough memory\n");
        return 1;
    }
}
