// Saving that never loses the previous file: the new file is written beside
// the target under a temporary name and renamed over it only when every byte
// was written and flushed. Anything less removes the temporary and leaves the
// old file as it was. The temporary is .NAME.ordwell-save-N.tmp (a hash for
// NAME when that is too long), N the first slot no other save of the target
// holds; it stays locked until renamed, so the next save of the target
// removes what a killed save left and never what a running one writes.
#pragma once
#include "kernel/status.h"

#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

class SafeFile {
public:
    SafeFile() = default;
    SafeFile(const SafeFile&) = delete;
    SafeFile& operator=(const SafeFile&) = delete;
    ~SafeFile();  // an uncommitted file is discarded

    // false: the temporary could not be created (the writer then adds
    // "Unable to open output file!", ReportOpenFailure). A symbolic link is
    // followed to the file it names (created when it names nothing yet),
    // except a link in a sticky world-writable directory that belongs neither
    // to the user nor to the directory's owner ("Output path is a link owned
    // by another user!"). That link, a read-only target or an endless chain of
    // links is refused with a notice of its own in status (LINK_REFUSED,
    // NO_ACCESS), and Refused() says so.
    bool Open(const char* path, Status& status);
    bool Refused() const { return refused_; }
    FILE* Stream() const { return stream_; }
    // Marks the output as damaged (a short write the writer noticed itself).
    void Fail() { failed_ = true; }
    // false: some write, the flush or the rename failed, and status has
    // "Unable to write output file!" (WRITE_FAILED); the target is untouched.
    bool Commit(Status& status);

private:
    void Discard();
    FILE* stream_ = nullptr;
    std::string target_, base_, temp_;  // temp_ and base_ are names in dir_
    int dir_ = -1;
    bool failed_ = false;
    bool refused_ = false;
    std::vector<char> buffer_;  // large writes in few calls
};

// The writers' failure notices (caption "ERROR", exclamation beep and icon):
// "Unable to write output file!" and "Unable to open output file!", both
// WRITE_FAILED.
void ReportWriteFailure(Status& status);
void ReportOpenFailure(Status& status);

// A whole file built in memory, written through SafeFile with the writers'
// notices ("Unable to open output file!", "Unable to write output file!").
// 0, or -1 with the old file left as it was.
int16_t SaveWholeFile(const char* path, const std::vector<uint8_t>& bytes, Status& status);
// The same for a file written piece by piece: write returns false when a
// write failed.
int16_t SaveThrough(const char* path, bool (*write)(FILE* out, void* context), void* context, Status& status);
