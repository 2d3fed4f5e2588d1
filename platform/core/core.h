// core.h: what the files of platform/core/ share among themselves beyond
// state.h; nothing outside the core includes it.
#pragma once
#include "platform/core/state.h"

// ---- The window tree (tree.cpp)
// The top-level window a window belongs to (itself when top-level).
Window* TopLevelOf(Window* w);
// `x` is `top` or lies below it in the tree.
bool InSubtree(const Window* x, const Window* top);
// `w` is owned by `owner`, directly or through other owned windows.
bool IsOwnedBy(const Window* w, const Window* owner);
// Takes a window out of its parent's list of children.
void Unlink(Window* w);
// Puts a window at the front of its siblings; a top-level window brings the
// windows it owns along, so they stay above it.
void RaiseInList(Window* w);

// ---- Position (position.cpp)
// The screen position of the client area's origin of a window's parent
// ((0, 0) for top-level windows).
POINT ParentClientOrigin(const Window* w);
// The area a window's parent gives it, screen coordinates: the screen for a
// top-level window, else the parent's client area.
RECT ParentArea(const Window* w);
// Moves a window and everything below it, update regions included.
void OffsetTree(Window* w, int dx, int dy);
// Marks all that shows of a window and its children for painting, with erasing.
void RepaintWhole(Window* w);

// ---- Input (input.cpp)
// Input takes its place in the queue when it arrives, merged with posted
// messages in order of arrival; a marker stands for it until its turn comes,
// when it is turned into a message for the window it then concerns.
constexpr UINT kInputMarker = 0xFFFF0001u;
// The message for raw input; false when the system consumed it (frame
// dragging, a disabled window, nobody to take it).
bool TranslateRaw(const RawInput& in, MSG* out);
