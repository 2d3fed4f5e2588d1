// `ordwell render IN OUT.png [--cell 1|2|5|10]`: the source image rendered as
// the Render command draws it (default cell size 10, the tool's setting at
// start), through the same drawing code, into a memory bitmap of the render
// window's client size, written as an RGB PNG.
#include "app/cli_render.h"

#include <strings.h>

#include "modules/render.h"
#include "platform/win16.h"

int RenderCliCommand(CliCall& call)
{
    const std::string& out = call.args[1];
    if (out.size() < 4 || strcasecmp(out.c_str() + out.size() - 4, ".png") != 0)
        return CliBadArgument(call, "OUT must be a .png file");
    int16_t cell = RenderCellSize();
    if (const char* value = call.Option("--cell")) {
        long n = 0;
        bool known = CliNumber(value, 1, 10, n);
        bool listed = false;
        for (int16_t size : _cellSizes) listed = listed || size == n;
        if (!known || !listed) return CliBadArgument(call, "--cell must be 1, 2, 5 or 10");
        cell = (int16_t)n;
    }
    HIMAGE image = CliRead(call, call.args[0]);
    if (!image) return CLI_FAILED;
    // The drawing needs the window system's GDI; no display is opened.
    PLATFORMOPTIONS options;
    options.headless = TRUE;
    options.scriptText = "";
    options.quiet = TRUE;
    if (!PlatformStart(&options)) {
        DestroyImage(image);
        return CLI_FAILED;
    }
    RegisterRenderResources(PlatformInstance());
    int16_t result = RenderToPNG(image, cell, out.c_str());
    PlatformStop();
    DestroyImage(image);
    return result == 0 ? CLI_OK : CLI_FAILED;
}
