// Saving that never loses the previous file: the new file is written beside
// the target under a temporary name and renamed over it only when every byte
// was written and flushed. Anything less removes the temporary and leaves the
// old file as it was. The temporary is .NAME.ordwell-save-N.tmp (a hash for
// NAME when that is too long), N the first slot no other save of the target
// holds; it stays locked until renamed, so the next save of the target
// removes what a killed save left and never what a running one writes.
#pragma once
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

    // false: the temporary could not be created (the writer's "Unable to open output file!").
    // A symbolic link is followed to the file it names (created when it names
    // nothing yet), except a link in a sticky world-writable directory that
    // belongs neither to the user nor to the directory's owner ("Output path
    // is a link owned by another user!"). That link, a read-only target or an
    // endless chain of links is refused with a box of its own, and Refused()
    // says so.
    bool Open(const char* path);
    bool Refused() const { return refused_; }
    FILE* Stream() const { return stream_; }
    // Marks the output as damaged (a short write the writer noticed itself).
    void Fail() { failed_ = true; }
    // false: some write, the flush or the rename failed (the writer's
    // "Unable to write output file!"); the target is untouched.
    bool Commit();

private:
    void Discard();
    FILE* stream_ = nullptr;
    std::string target_, base_, temp_;  // temp_ and base_ are names in dir_
    int dir_ = -1;
    bool failed_ = false;
    bool refused_ = false;
    std::vector<char> buffer_;  // large writes in few calls
};

// Reports a failed write with the writers' box: caption "ERROR",
// "Unable to write output file!", exclamation.
void ReportWriteFailure();

// A whole file built in memory, written through SafeFile with the writers'
// boxes ("Unable to open output file!", "Unable to write output file!").
// 0, or -1 with the old file left as it was.
int16_t SaveWholeFile(const char* path, const std::vector<uint8_t>& bytes);
// The same for a file written piece by piece: write returns false when a
// write failed.
int16_t SaveThrough(const char* path, bool (*write)(FILE* out, void* context), void* context);
