// The render operation: the source image rendered as the Render command
// draws it (default cell size the tool's setting, 10 at start), through the
// same drawing code, into a memory bitmap of the render window's client
// size. The command line writes it as an RGB PNG; Python returns it.
#include "app/cli_render.h"

#include "modules/render.h"
#include "platform/win16.h"

#include <cstring>

bool RenderImagePixels(HIMAGE image, int16_t cell, int& width, int& height, std::vector<uint32_t>& pixels,
                       Status& status)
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
    if (!drawn)
        return status.Fail(StatusCode::NO_MEMORY, "ERROR", "Unable to draw the rendering!", KB_OK | KB_ICONEXCLAMATION,
                           KB_ICONEXCLAMATION);
    return true;
}

namespace {

bool Render(const OpCall& call, OpResult& result, Status& status)
{
    const int16_t cell = call.Given("cell") ? (int16_t)call.Int("cell") : RenderCellSize();
    return RenderImagePixels(call.images[0], cell, result.width, result.height, result.rgb, status);
}

// The rows of the kernel's table this layer runs.
struct Binding {
    const char* name;
    OpRun run;
};
constexpr Binding bindings[] = {
    {"render", Render},
};

}  // namespace

OpRun BoundOperation(const Operation& op)
{
    if (op.run) return op.run;
    for (const Binding& b : bindings)
        if (std::strcmp(b.name, op.name) == 0) return b.run;
    return nullptr;
}

int RunUnboundCommand(CliCall& call, const Operation& op)
{
    OpRun run = BoundOperation(op);
    if (!run) {
        std::fprintf(stderr, "ordwell: %s: not available in this build\n", op.name);
        return CLI_FAILED;
    }
    return RunOperationCommand(call, op, run);
}
