// main(): a command name runs the command line; anything else will start the
// desktop, which is not here yet, so for now it gets the usage.
#include "app/cli.h"

#include <cstring>

int main(int argc, char** argv)
{
    if (argc >= 2 && FindCliCommand(argv[1])) return RunCommandLine(argc, argv);
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        PrintUsage(stdout);
        return 0;
    }
    PrintUsage(stderr);
    return 2;
}
