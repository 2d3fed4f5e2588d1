// main(): a command name runs the command line; the desktop's options or
// file names start the desktop; anything else gets the usage.
#include "app/cli.h"
#include "app/cli_batch.h"
#include "app/desktop.h"

#include <cstring>

int main(int argc, char** argv)
{
    if (argc >= 2 && FindCliCommand(argv[1])) return RunCommandLine(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "batch") == 0) return RunBatchCommand(argc, argv);
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        PrintUsage(stdout);
        return 0;
    }
    if (IsDesktopCommandLine(argc, argv)) return RunDesktop(argc, argv);
    PrintUsage(stderr);
    return 2;
}
