// The fuzz targets without libFuzzer: every file below the folders named on
// the command line, in name order, through the target's entry function once.
// A seed that crashes or trips a sanitizer fails the test that runs it; a
// folder with no files fails too, so a lost corpus does not pass unseen.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv)
{
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i) {
        std::error_code error;
        for (std::filesystem::recursive_directory_iterator it(argv[i], error), end; !error && it != end;
             it.increment(error))
            if (it->is_regular_file()) files.push_back(it->path());
        if (error) {
            std::fprintf(stderr, "replay: %s: %s\n", argv[i], error.message().c_str());
            return 1;
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "replay: no seeds below the folders given\n");
        return 1;
    }
    std::sort(files.begin(), files.end());
    for (const std::filesystem::path& file : files) {
        // Exactly its size, as libFuzzer gives it, so a read past the end is caught.
        std::error_code error;
        std::vector<uint8_t> bytes(std::filesystem::file_size(file, error));
        std::ifstream in(file, std::ios::binary);
        if (error || !in.read(reinterpret_cast<char*>(bytes.data()), (std::streamsize)bytes.size())) {
            std::fprintf(stderr, "replay: %s: cannot be read\n", file.c_str());
            return 1;
        }
        // Printed first, so the seed that brings the target down is the last line.
        std::printf("%s\n", file.c_str());
        std::fflush(stdout);
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    std::printf("replay: %zu seeds\n", files.size());
    return 0;
}
