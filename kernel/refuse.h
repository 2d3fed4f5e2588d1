// The readers' refusal: a failure notice in the status (caption "ERROR",
// exclamation beep and icon, as the readers' error box has always been) and
// no image.
#pragma once
#include "kernel/imageio.h"
#include "kernel/report.h"
#include "kernel/status.h"

#include <cerrno>
#include <cstdint>
#include <string>

inline HIMAGE Refuse(Status& status, const char* text, StatusCode code = StatusCode::DAMAGED)
{
    status.Fail(code, "ERROR", text, KB_OK | KB_ICONEXCLAMATION, KB_ICONEXCLAMATION);
    return 0;
}

// "Unable to open input file!" for a file that would not open, its code from errno.
inline HIMAGE RefuseOpen(Status& status)
{
    return Refuse(status, "Unable to open input file!", OpenFailureCode(errno));
}

// A file that would not open: one that is not there is left to the caller
// (the desktop's picker never offers it) and fails without a notice;
// anything else (a device, a FIFO, a directory, no permission) says why at once.
inline HIMAGE RefuseUnopened(Status& status)
{
    if (errno == ENOENT) {
        status.Fail(StatusCode::NOT_FOUND);
        return 0;
    }
    return RefuseOpen(status);
}

// How many of the kept rows (rows of them, row y's kept samples the first
// need bytes at start + y * pitch) a file of size bytes does not hold whole:
// the rows a cut file shows black.
inline int32_t RowsMissing(uint64_t size, uint64_t start, uint64_t pitch, uint64_t need, int32_t rows)
{
    if (rows <= 0) return 0;
    if (size < start + need) return rows;
    if (pitch == 0) return 0;
    const uint64_t whole = (size - start - need) / pitch + 1;
    return whole >= (uint64_t)rows ? 0 : rows - (int32_t)whole;
}

// A file that ends before its kept rows do says so once, naming the file as
// the user gave it; its pixels are read as they always were. A reader with
// no name (a decode from memory) says nothing.
inline void ShortFileWarning(Status& status, const char* name, int64_t missing)
{
    if (!name || missing <= 0) return;
    status.Warn("WARNING", std::string(name) + " ends early: " + std::to_string(missing) + " rows are missing",
                KB_OK | KB_ICONINFORMATION);
}
