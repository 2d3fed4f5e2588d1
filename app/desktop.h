// The desktop's command-line forms:
//   ordwell [--screen WxH] [--scale N] [FILE...]
//   ordwell --headless [--screen WxH] --script S [FILE...]
#pragma once

// True when the arguments name no command of the command line, so they
// start the desktop (no arguments, an option of the desktop, or files).
bool IsDesktopCommandLine(int argc, char** argv);
// Starts the window system and runs the desktop; the exit status (2 with a
// usage line for bad arguments; a headless run's script status).
int RunDesktop(int argc, char** argv);
