// The browser edition's entry: the page starts the desktop with the
// arguments its address asks for (the screen size).
#include "app/desktop.h"

#include <sys/stat.h>

int main(int argc, char** argv)
{
    // The browser's file system starts with every permission bit masked,
    // which would make each file a save creates read-only; the files get
    // the modes of a usual Linux session instead.
    umask(022);
    return RunDesktop(argc, argv);
}
