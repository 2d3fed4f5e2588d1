// main(): the executable holds the kernel and the command line; the desktop
// and the commands that draw text run from the desktop module (see
// app/module/), so a command that draws nothing loads no font library.
#include "app/start.h"

int main(int argc, char** argv) { return OrdwellMain(argc, argv); }
