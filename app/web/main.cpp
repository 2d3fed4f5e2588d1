// The browser edition's entry: the page starts the desktop with the
// arguments its address asks for (the screen size).
#include "app/desktop.h"

#include <emscripten.h>
#include <sys/stat.h>

int main(int argc, char** argv)
{
    // The browser's C library starts with a file mask of 0777, so a file the
    // desktop saves (0666 less the mask) would be written with no permission
    // at all, and neither the desktop nor the download could read it back:
    // the usual mask instead.
    umask(022);
    int status = RunDesktop(argc, argv);
    // main has gone back to the browser at the desktop's first wait, so its
    // return would end nothing: the program ends here, and the page says so.
    emscripten_force_exit(status);
    return status;
}
