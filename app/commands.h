// The desktop's command table: one row per command of the desktop's own
// menus; the tool modules' menu items and buttons are rows of the tool table
// (modules/tools.h), which RunCommand serves as well.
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
// Runs command `id`: its row of the command table, or the opener of its
// row of the tool table. false when it has neither.
bool RunCommand(HWND hWnd, int16_t id, HIMAGE image);
