// The command line's `render`: the render window's client area as the Render
// command draws it, written as a PNG.
#pragma once
#include "app/cli.h"

int RenderCliCommand(CliCall& call);
