// Test helpers: the notices of the tests' kernel calls captured as the boxes
// and beeps the desktop would show, and scratch paths under a temporary
// directory.
#pragma once
#include "kernel/report.h"
#include "kernel/status.h"

#include <filesystem>
#include <string>
#include <vector>

struct CapturedBox {
    std::string caption, text;
    unsigned style;
};

// Captures, while it lives, every box and beep of the statuses the tests'
// helpers hand on (tests/shown.h) or a test shows itself (Show).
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
    // status's notices as boxes, each after its beep.
    void Show(const Status& status);

private:
    ReportCapture* previous_;
    void (*previousShow_)(const Status&);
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
