// What a kernel call reports: an outcome code from a short list, and the
// notices it raised on the way, in the order it raised them (warnings such as
// "Colours reduced to 256", then the failure's own text when it failed).
//
// The kernel shows nothing itself: each front end turns a Status into its own
// form. The desktop raises one box a notice, with the notice's beep, caption,
// text and style (ShowStatus in control/); the command line prints
// "ordwell: CAPTION: TEXT" a notice; Python raises the exception the code
// names and turns warnings into ordwell.OrdwellWarning.
//
// A routine that may fail takes a `Status&` and adds to it; it never clears
// what the caller's earlier steps put there, so one Status can follow a whole
// read (the reader, then CreateImage's size warnings, then the converter's).
#pragma once
#include "kernel/report.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

enum class StatusCode : uint8_t {
    OK = 0,
    NOT_FOUND,     // no such file (the desktop's picker never offers one)
    NO_ACCESS,     // permission denied
    IS_DIRECTORY,  // a directory named as a file
    NOT_REGULAR,   // a device, a pipe, a socket
    DAMAGED,       // the file does not hold what its format says
    UNSUPPORTED,   // a kind of file, or an extension, no reader or writer takes
    NO_MEMORY,     // an allocation failed or would not fit
    WRITE_FAILED,  // an output could not be written whole (the old file stays)
    LINK_REFUSED,  // an output path through a link Ordwell will not follow
    BAD_ARGUMENT,  // a value out of its range, a rectangle outside the image
    CANCELLED,     // the user stopped the run
};

// The box style and beep use the kernel's KB_ values (kernel/report.h), which
// are the window system's, so the desktop hands them through unchanged.
constexpr unsigned KB_NO_BEEP = 0xFFFFFFFEu;

struct Notice {
    std::string caption;
    std::string text;
    unsigned style = KB_OK;      // KB_ buttons and icon of the box
    unsigned beep = KB_NO_BEEP;  // KB_ beep kind sounded before the box
    bool warning = false;        // true: the call went on after it
};

struct Status {
    StatusCode code = StatusCode::OK;
    std::vector<Notice> notices;

    bool ok() const { return code == StatusCode::OK; }
    explicit operator bool() const { return ok(); }

    // A warning: the call goes on.
    void Warn(std::string caption, std::string text, unsigned style, unsigned beep = KB_NO_BEEP)
    {
        notices.push_back(Notice{std::move(caption), std::move(text), style, beep, true});
    }
    // A failure: sets the code (the first failure's code is kept) and adds
    // its notice. Returns false, so `return status.Fail(...)` ends a bool routine.
    bool Fail(StatusCode failure, std::string caption, std::string text, unsigned style, unsigned beep = KB_NO_BEEP)
    {
        if (code == StatusCode::OK) code = failure;
        notices.push_back(Notice{std::move(caption), std::move(text), style, beep, false});
        return false;
    }
    // A failure with no notice of its own (the caller says nothing more, as
    // for a file that vanished between the picker and the read).
    bool Fail(StatusCode failure)
    {
        if (code == StatusCode::OK) code = failure;
        return false;
    }
    // The failure's notice (the last one that is not a warning), or nullptr.
    const Notice* Failure() const
    {
        for (auto it = notices.rbegin(); it != notices.rend(); ++it)
            if (!it->warning) return &*it;
        return nullptr;
    }
    // Everything another status reported, appended after this one's.
    void Take(Status&& other)
    {
        if (code == StatusCode::OK) code = other.code;
        for (Notice& n : other.notices) notices.push_back(std::move(n));
        other.notices.clear();
    }
};

// What errno says of a file that would not open.
inline StatusCode OpenFailureCode(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return StatusCode::NOT_FOUND;
    case EISDIR:
        return StatusCode::IS_DIRECTORY;
    case EINVAL:  // OpenRegularFile's word for a device, a pipe, a socket
    case ENXIO:
        return StatusCode::NOT_REGULAR;
    case ENOMEM:
        return StatusCode::NO_MEMORY;
    default:
        return StatusCode::NO_ACCESS;
    }
}

// The short name of a code, for logs and Python ("damaged", "no-memory", ...).
inline const char* StatusName(StatusCode code)
{
    switch (code) {
    case StatusCode::OK:
        return "ok";
    case StatusCode::NOT_FOUND:
        return "not-found";
    case StatusCode::NO_ACCESS:
        return "no-access";
    case StatusCode::IS_DIRECTORY:
        return "is-directory";
    case StatusCode::NOT_REGULAR:
        return "not-regular";
    case StatusCode::DAMAGED:
        return "damaged";
    case StatusCode::UNSUPPORTED:
        return "unsupported";
    case StatusCode::NO_MEMORY:
        return "no-memory";
    case StatusCode::WRITE_FAILED:
        return "write-failed";
    case StatusCode::LINK_REFUSED:
        return "link-refused";
    case StatusCode::BAD_ARGUMENT:
        return "bad-argument";
    case StatusCode::CANCELLED:
        return "cancelled";
    }
    return "unknown";
}

// Every notice as the command line prints it: "ordwell: CAPTION: TEXT", one a
// line, in order (stderr for the command line).
void PrintStatus(const Status& status, std::FILE* stream);
