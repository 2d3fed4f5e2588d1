// The render window's picture. Its drawing needs the window system (it
// draws text), which the kernel does not link: the row has no function here,
// and the layer that links the window system binds it (app/cli_render.cpp).
#include "kernel/operations.h"

namespace {

constexpr OpArg kRender[] = {
    OpImage("image", "IN"),
    OpOutput("OUT.png"),
    OpOption(OpChoice("cell", "--cell", "1 2 5 10"), "1|2|5|10")
        .Default("10")
        .Help("the cell size in image pixels (the tool's setting at start)"),
};

}  // namespace

extern const Operation opRender{
    "render",
    "The render window's client area as Tools, Render draws it, as an RGB picture.",
    OpGives::PICTURE,
    kRender,
    std::size(kRender),
    nullptr,
    OP_EVERYWHERE,
    "Light gray, the floor and top frames, the cells of the given size painted back to front through the palette "
    "the image is shown with, drawn by the same code into a memory bitmap."};
