// The command line's fixture: build/ordwell run in a scratch directory, its
// exit status, standard output and standard error.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace clitest {

namespace fs = std::filesystem;

inline std::string Slurp(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline std::string Quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

struct Outcome {
    int status;
    std::string out, err;
};

class CliFixture : public ::testing::Test {
protected:
    // A new scratch directory named stem-XXXXXX under the temporary directory.
    void OpenScratch(const char* stem)
    {
        std::string pattern = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void CloseScratch()
    {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    std::string File(const std::string& name) const { return (dir / name).string(); }

    // prefix: shell words run before ordwell in the same shell (ulimit, ...).
    Outcome Ordwell(const std::vector<std::string>& args, const std::string& prefix = "")
    {
        std::string cmd = "cd " + Quote(dir.string()) + " && " + prefix + " " +
                          Quote((fs::path(ORDWELL_BINARY_DIR) / "ordwell").string());
        for (const auto& a : args) cmd += " " + Quote(a);
        cmd += " >out.txt 2>err.txt";
        int raw = std::system(("sh -c " + Quote(cmd)).c_str());
        return Outcome{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(dir / "out.txt"), Slurp(dir / "err.txt")};
    }

    fs::path dir;
};

}  // namespace clitest
