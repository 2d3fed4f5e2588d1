// main(): the executable holds the kernel and the command line; the desktop
// and the commands that draw text run from the desktop module (see
// app/module/), so a command that draws nothing loads no font library.
#include "app/start.h"

#include <csignal>
#include <cstdio>
#include <new>

int main(int argc, char** argv)
{
    // A file-size limit makes a write fail (and the save say so and remove
    // its temporary) instead of killing the process.
    std::signal(SIGXFSZ, SIG_IGN);
    try {
        return OrdwellMain(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "ordwell: ERROR: Not enough memory\n");
        return 1;
    }
}
