// The executable's side of the desktop module: the desktop and the commands
// that draw text are in libordwell_desktop.so with the window system and its
// font libraries, loaded only when asked for, so a command that draws nothing
// starts without FreeType and fontconfig.
#include "app/cli.h"
#include "app/desktop.h"
#include "kernel/inputfile.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

const char MODULE_NAME[] = "libordwell_desktop.so";

// Runs the whole command line in the module; 1 when it does not load.
int RunInModule(int argc, char** argv)
{
    // Beside the executable in the build tree; in lib/ordwell/ once installed.
    std::string path = ExecutableDir() + "/" + MODULE_NAME;
    if (access(path.c_str(), F_OK) != 0) path = ExecutableDir() + "/../lib/ordwell/" + MODULE_NAME;
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "ordwell: the desktop module did not load (%s)\n", dlerror());
        return 1;
    }
    auto entry = (int (*)(int, char**))dlsym(module, "ordwell_module_main");
    if (!entry) {
        std::fprintf(stderr, "ordwell: %s is incomplete\n", path.c_str());
        return 1;
    }
    std::fflush(stdout);
    return entry(argc, argv);  // the module stays loaded until the process ends
}

}  // namespace

int RunDesktop(int argc, char** argv) { return RunInModule(argc, argv); }

// The rows whose work needs the window system run in the module, which binds them.
int RunUnboundCommand(CliCall& call, const Operation&)
{
    call.ranElsewhere = true;
    return RunInModule(call.argc, call.argv);
}
