// A kernel Status shown as the desktop shows it: one message box a notice, in
// the order the kernel raised them, each after its beep.
#pragma once
#include "kernel/imageio.h"
#include "kernel/status.h"

// Shows every notice of status; the boxes have no owner, as the kernel's
// boxes always had. Returns status.ok().
bool ShowStatus(const Status& status);

// DestroyImage for the desktop: a block or record the allocator will not take
// back is shown as DestroyImage's box. Returns what DestroyImage returns (0,
// or the image still alive).
HIMAGE DestroyImageShown(HIMAGE image);
