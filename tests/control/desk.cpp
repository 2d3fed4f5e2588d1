// The desktop record the control tests share for the whole run, handed down as
// the desktop's start hands down its own (every part reaches it through
// Desk()).
#include "control/desktop_state.h"

namespace {
DESKTOP desk{};
[[maybe_unused]] const bool handed = (SetDesk(&desk), true);
}  // namespace
