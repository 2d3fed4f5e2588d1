// Test helpers: capturing the reporting hooks, scratch directories, seeds.
#include "tests/kernel/capture.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unistd.h>

namespace {
// Collects the kernel's boxes and beeps for tests and handles their scratch files. ReportCapture
// installs two plain functions as hooks, and these find the living capture through this pointer.
// Only one capture should live at a time, because the destructor clears the pointer rather than
// restoring an earlier one.
ReportCapture* g_active = nullptr;

void CaptureBeep(unsigned kind)
{
    if (g_active) g_active->beeps.push_back(kind);
}

int CaptureBox(const char* caption, const char* text, unsigned style)
{
    if (g_active) g_active->boxes.push_back({caption ? caption : "", text ? text : "", style});
    // The low four bits of style select the buttons; a yes/no box is answered Yes, others OK.
    return (style & 0x0F) == KB_YESNO ? KB_IDYES : KB_IDOK;
}
}  // namespace

ReportCapture::ReportCapture()
{
    previous_ = SetReportHooks(ReportHooks{CaptureBeep, CaptureBox});
    g_active = this;
}

ReportCapture::~ReportCapture()
{
    g_active = nullptr;
    SetReportHooks(previous_);
}

std::vector<std::string> ReportCapture::Lines() const
{
    std::vector<std::string> out;
    for (const auto& b : boxes) out.push_back(b.caption + ": " + b.text);
    return out;
}

ScratchDir::ScratchDir()
{
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer.
    std::string pattern = (std::filesystem::temp_directory_path() / "ordwell-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

ScratchDir::~ScratchDir()
{
    // Errors go into ec because a destructor must not throw.
    std::error_code ec;
    // Tests make files read-only; give the owner back write access so removal works.
    for (auto& e : std::filesystem::recursive_directory_iterator(path_, ec))
        std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ec);
    std::filesystem::remove_all(path_, ec);
}

void WriteSeed(const std::string& format, const std::string& name, const std::vector<unsigned char>& bytes)
{
    const char* bin = std::getenv("ORDWELL_BINARY_DIR");
    // The environment variable, when set, overrides the compiled-in directory.
    std::filesystem::path dir = std::filesystem::path(bin ? bin : ORDWELL_BINARY_DIR) / "seeds" / format;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    WriteBytes((dir / name).string(), bytes);
}

std::vector<unsigned char> ReadBytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write((const char*)bytes.data(), (std::streamsize)bytes.size());
}
