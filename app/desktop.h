// The desktop's command-line forms:
//   ordwell [--screen WxH] [--scale N] [FILE...]
//   ordwell --headless [--screen WxH] --script S [FILE...]
#pragma once

// Starts the window system and runs the desktop; the exit status (2 with a
// usage line for bad arguments; a headless run's script status).
int RunDesktop(int argc, char** argv);
