// The kernel's one way out to the user: a beep and a message box, both behind
// hooks. The desktop routes them to MessageBeep and MessageBox; the command
// line leaves the defaults, which write "ordwell: CAPTION: TEXT" to stderr.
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

struct ReportHooks {
    void (*beep)(unsigned kind);                                        // kind: KB_ICON* or KB_BEEP_SIMPLE
    int (*box)(const char* caption, const char* text, unsigned style);  // modal, no owner; returns KB_ID*
};

// Installs hooks; a null member restores that default. Returns the previous hooks.
ReportHooks SetReportHooks(const ReportHooks& hooks);

void KernelBeep(unsigned kind);
int KernelBox(const char* caption, const char* text, unsigned style);

// Exclamation beep, then an OK box with the exclamation icon: the readers' and
// writers' error box (caption "ERROR").
int KernelError(const char* caption, const char* text);
