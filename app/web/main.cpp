// The browser edition's entry: the page starts the desktop with the
// arguments its address asks for (the screen size, files to open).
#include "app/desktop.h"

int main(int argc, char** argv) { return RunDesktop(argc, argv); }
