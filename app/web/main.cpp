// The browser edition's entry: the page starts the desktop with the
// arguments its address asks for (the screen size).
#include "app/desktop.h"

#include <sys/stat.h>

int main(int argc, char** argv)
{
    // The browser's C library starts with a file mask of 0777, so a file the
    // desktop saves (0666 less the mask) would be written with no permission
    // at all, and neither the desktop nor the download could read it back:
    // the usual mask instead.
    umask(022);
    return RunDesktop(argc, argv);
}
