// Test helpers: the kernel's boxes and beeps captured instead of printed, and
// scratch paths under a temporary directory.
#pragma once
#include "kernel/report.h"

#include <filesystem>
#include <string>
#include <vector>

struct CapturedBox {
    std::string caption, text;
    unsigned style;
};

// Captures every box and beep while it lives.
class ReportCapture {
public:
    ReportCapture();
    ~ReportCapture();
    ReportCapture(const ReportCapture&) = delete;
    ReportCapture& operator=(const ReportCapture&) = delete;

    std::vector<CapturedBox> boxes;
    std::vector<unsigned> beeps;
    // "CAPTION: TEXT" of every box, in order.
    std::vector<std::string> Lines() const;

private:
    ReportHooks previous_;
};

// A fresh directory, removed with everything in it at the end.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    const std::filesystem::path& Path() const { return path_; }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// Writes a small valid sample for the fuzzers to $ORDWELL_BINARY_DIR/seeds/FORMAT/NAME.
void WriteSeed(const std::string& format, const std::string& name, const std::vector<unsigned char>& bytes);
std::vector<unsigned char> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes);
