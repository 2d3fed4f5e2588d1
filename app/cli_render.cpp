// `ordwell render IN OUT.png [--cell 1|2|5|10]`: the source image rendered as
// the Render command draws it (default cell size 10, the tool's setting at
// start), through the same drawing code, into a memory bitmap of the render
// window's client size, written as an RGB PNG.
#include "app/cli_render.h"

#include <algorithm>
#include <strings.h>

#include "kernel/png.h"
#include "kernel/report.h"
#include "modules/render.h"
#include "platform/win16.h"

bool RenderCellAllowed(long n)
{
    for (int16_t size : cellSizes)
        if (size == n) return true;
    return false;
}

bool RenderImagePixels(HIMAGE image, int16_t cell, int& width, int& height, std::vector<uint32_t>& pixels)
{
    // The drawing needs the window system's GDI; no display is opened.
    PLATFORMOPTIONS options;
    options.headless = TRUE;
    options.scriptText = "";
    options.quiet = TRUE;
    if (!PlatformStart(&options)) return false;
    RegisterRenderResources(PlatformInstance());
    bool drawn = RenderToPixels(image, cell, &width, &height, pixels);
    PlatformStop();
    if (!drawn) KernelError("ERROR", "Unable to draw the rendering!");
    return drawn;
}

int RenderCliCommand(CliCall& call)
{
    const std::string& out = call.args[1];
    if (out.size() < 4 || strcasecmp(out.c_str() + out.size() - 4, ".png") != 0)
        return CliBadArgument(call, "OUT must be a .png file");
    int16_t cell = RenderCellSize();
    if (const char* value = call.Option("--cell")) {
        long n = 0;
        if (!CliNumber(value, 1, 10, n) || !RenderCellAllowed(n))
            return CliBadArgument(call, "--cell must be 1, 2, 5 or 10");
        cell = (int16_t)n;
    }
    // The rendering is the desktop's drawing, made for its images: the
    // frame is read as the desktop reads it, at most 1024 a side.
    CliCall desktopRead = call;
    desktopRead.settings.maxSide = std::min<int16_t>(call.settings.maxSide, IMAGE_MAX_SIZE);
    HIMAGE image = CliRead(desktopRead, call.args[0]);
    if (!image) return CLI_FAILED;
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    Status status;
    bool written = RenderImagePixels(image, cell, width, height, pixels) &&
                   SaveRGBPNG(width, height, pixels.data(), out.c_str(), status) == 0;
    PrintStatus(status, stderr);
    DestroyImage(image);
    return written ? CLI_OK : CLI_FAILED;
}
