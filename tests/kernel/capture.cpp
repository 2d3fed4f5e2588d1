// Test helpers: capturing the notices as boxes, scratch directories, seeds.
#include "tests/kernel/capture.h"
#include "tests/shown.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unistd.h>

namespace {
// The innermost live ReportCapture, or null when none is alive. The g_testShow hook is a plain
// function pointer that can carry no object, so ShowToActive finds its target here.
ReportCapture* g_active = nullptr;

void ShowToActive(const Status& status)
{
    if (g_active) g_active->Show(status);
}
}  // namespace

// Captures nest like a stack: the initialisers save the outer capture and hook before the body
// overwrites both. With A alive and B built inside it, notices go to B alone until B ends, then to
// A again. They must end in reverse order of construction, or g_active would be set back to a dead
// object.
ReportCapture::ReportCapture() : previous_(g_active), previousShow_(g_testShow)
{
    g_active = this;
    g_testShow = ShowToActive;
}

ReportCapture::~ReportCapture()
{
    g_active = previous_;
    g_testShow = previousShow_;
}

void ReportCapture::Show(const Status& status)
{
    for (const Notice& notice : status.notices) {
        // Only a notice with a beep adds one, so beeps can be shorter than boxes and the two are
        // not matched by index.
        if (notice.beep != KB_NO_BEEP) beeps.push_back(notice.beep);
        boxes.push_back({notice.caption, notice.text, notice.style});
    }
}

std::vector<std::string> ReportCapture::Lines() const
{
    std::vector<std::string> out;
    for (const auto& b : boxes) out.push_back(b.caption + ": " + b.text);
    return out;
}

ScratchDir::ScratchDir()
{
    // mkdtemp replaces the six X characters in place, so the pattern must be a writable string,
    // and it holds the real name afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "ordwell-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

ScratchDir::~ScratchDir()
{
    std::error_code ec;
    // Tests make files read-only; give the owner back write access so removal works.
    for (auto& e : std::filesystem::recursive_directory_iterator(path_, ec))
        std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ec);
    std::filesystem::remove_all(path_, ec);
}

void WriteSeed(const std::string& format, const std::string& name, const std::vector<unsigned char>& bytes)
{
    // The environment variable, read at run time, wins over the directory compiled in through the
    // macro of the same name.
    const char* bin = std::getenv("ORDWELL_BINARY_DIR");
    std::filesystem::path dir = std::filesystem::path(bin ? bin : ORDWELL_BINARY_DIR) / "seeds" / format;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    WriteBytes((dir / name).string(), bytes);
}

std::vector<unsigned char> ReadBytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector, since the first iterator already equals
    // the end.
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write((const char*)bytes.data(), (std::streamsize)bytes.size());
}
