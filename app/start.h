// The program's start, shared by the executable and the desktop module: a
// command name runs the command line, the desktop's options or file names
// start the desktop, --help and --version answer, anything else is named
// before the usage.
#pragma once

// True when the arguments name no command of the command line, so they
// start the desktop (no arguments, an option of the desktop, or files).
bool IsDesktopCommandLine(int argc, char** argv);
// The exit status.
int OrdwellMain(int argc, char** argv);
