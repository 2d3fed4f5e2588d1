// The desktop module's one entry point: the whole program, run for the
// executable when the arguments ask for the desktop or for a command that
// draws text.
#include "app/start.h"

extern "C" __attribute__((visibility("default"))) int ordwell_module_main(int argc, char** argv)
{
    return OrdwellMain(argc, argv);
}
