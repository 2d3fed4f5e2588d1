// The words a kernel notice (kernel/status.h) uses for its box and beep. The
// kernel raises nothing itself: the desktop turns notices into MessageBeep and
// MessageBox (ShowStatus), the command line into "ordwell: CAPTION: TEXT".
#pragma once
#include <cstdint>

// Box styles and beep kinds, with the window system's MB_ values so the
// desktop hands them through unchanged.
constexpr unsigned KB_OK = 0x0000;
constexpr unsigned KB_OKCANCEL = 0x0001;
constexpr unsigned KB_YESNO = 0x0004;
constexpr unsigned KB_ICONSTOP = 0x0010;
constexpr unsigned KB_ICONQUESTION = 0x0020;
constexpr unsigned KB_ICONEXCLAMATION = 0x0030;
constexpr unsigned KB_ICONINFORMATION = 0x0040;
constexpr unsigned KB_BEEP_SIMPLE = 0xFFFFFFFFu;  // MessageBeep(-1): the speaker beep

// Box answers, with the window system's ID values.
constexpr int KB_IDOK = 1;
constexpr int KB_IDCANCEL = 2;
constexpr int KB_IDYES = 6;
constexpr int KB_IDNO = 7;
