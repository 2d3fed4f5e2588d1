// The desktop's command table: one row per menu command or module button,
// the extension point every tool plugs into with a row of its own.
#pragma once
#include <cstddef>
#include "platform/win16.h"
#include "kernel/imageio.h"

// hWnd: the desktop. image: the source window's image for commands
// IDM_IMAGE_FIRST..IDM_IMAGE_LAST, 0 for the others.
typedef void (*COMMANDPROC)(HWND hWnd, HIMAGE image);

struct COMMAND {
    int16_t id;
    COMMANDPROC proc;
};

extern const COMMAND Commands[];
extern const size_t CommandCount;
// The row for a command number, or nullptr.
const COMMAND* FindCommand(int16_t id);
