// A kernel Status shown as the desktop shows it: one message box a notice, in
// the order the kernel raised them, each after its beep.
#pragma once
#include "kernel/status.h"

// Shows every notice of status; the boxes have no owner, as the kernel's
// boxes always had. Returns status.ok().
bool ShowStatus(const Status& status);
