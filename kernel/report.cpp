// The reporting hooks and their command-line defaults.
#include "kernel/report.h"

#include <cstdio>

namespace {

void DefaultBeep(unsigned) {}

int DefaultBox(const char* caption, const char* text, unsigned style)
{
    std::fprintf(stderr, "ordwell: %s: %s\n", caption ? caption : "", text ? text : "");
    // Without a person to ask, a question takes its first button.
    if ((style & 0x000F) == KB_YESNO) return KB_IDYES;
    return KB_IDOK;
}

ReportHooks g_hooks{DefaultBeep, DefaultBox};

}  // namespace

ReportHooks SetReportHooks(const ReportHooks& hooks)
{
    ReportHooks previous = g_hooks;
    g_hooks.beep = hooks.beep ? hooks.beep : DefaultBeep;
    g_hooks.box = hooks.box ? hooks.box : DefaultBox;
    return previous;
}

void KernelBeep(unsigned kind) { g_hooks.beep(kind); }

int KernelBox(const char* caption, const char* text, unsigned style) { return g_hooks.box(caption, text, style); }

int KernelError(const char* caption, const char* text)
{
    KernelBeep(KB_ICONEXCLAMATION);
    return KernelBox(caption, text, KB_OK | KB_ICONEXCLAMATION);
}
