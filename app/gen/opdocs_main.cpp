// ordwell_opdocs: writes or checks the pages made from the operation table:
// the operations of the manual page (docs/ordwell.1, between its markers),
// docs/operations.md and the package's stub (python/ordwell/__init__.pyi).
//
//   ordwell_opdocs --write SOURCE_DIR   writes them (the `opdocs` build target)
//   ordwell_opdocs --check SOURCE_DIR   exit 1 naming each file that differs (a test)
#include "app/opdocs.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

const char BEGIN[] = ".\\\" BEGIN OPERATIONS: made from the operation table (cmake --build build --target opdocs)\n";
const char END[] = ".\\\" END OPERATIONS\n";

bool ReadText(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return true;
}

bool WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return (bool)out.flush();
}

// The manual page with its generated part made again; "" when its markers are missing.
std::string ManPage(const std::string& page)
{
    const size_t begin = page.find(BEGIN), end = page.find(END);
    if (begin == std::string::npos || end == std::string::npos || end < begin) return "";
    return page.substr(0, begin + std::strlen(BEGIN)) + ManOperations() + page.substr(end);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || (std::strcmp(argv[1], "--write") != 0 && std::strcmp(argv[1], "--check") != 0)) {
        std::fprintf(stderr, "usage: ordwell_opdocs --write|--check SOURCE_DIR\n");
        return 2;
    }
    const bool write = std::strcmp(argv[1], "--write") == 0;
    const std::string root = argv[2];
    std::string page;
    if (!ReadText(root + "/docs/ordwell.1", page)) {
        std::fprintf(stderr, "ordwell_opdocs: cannot read %s/docs/ordwell.1\n", root.c_str());
        return 1;
    }
    const std::string man = ManPage(page);
    if (man.empty()) {
        std::fprintf(stderr, "ordwell_opdocs: docs/ordwell.1 has lost its OPERATIONS markers\n");
        return 1;
    }
    const struct {
        const char* path;
        std::string text;
    } files[] = {
        {"docs/ordwell.1", man},
        {"docs/operations.md", MarkdownOperations()},
        {"python/ordwell/__init__.pyi", PythonStub()},
    };
    int status = 0;
    for (const auto& f : files) {
        const std::string path = root + "/" + f.path;
        std::string now;
        const bool same = ReadText(path, now) && now == f.text;
        if (same) continue;
        if (write) {
            if (!WriteText(path, f.text)) {
                std::fprintf(stderr, "ordwell_opdocs: cannot write %s\n", path.c_str());
                status = 1;
            } else {
                std::printf("wrote %s\n", f.path);
            }
        } else {
            std::fprintf(stderr, "%s is not what the operation table gives: cmake --build build --target opdocs\n",
                         f.path);
            status = 1;
        }
    }
    return status;
}
