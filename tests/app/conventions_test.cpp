// The command line's system conventions: --version, a wrong word named
// before the usage, "-" for standard input and output, where the settings
// file is looked up, and a start that loads no font library.
#include "tests/app/cli_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

namespace fs = std::filesystem;

namespace {

using namespace clitest;

class Conventions : public CliFixture {
protected:
    void SetUp() override
    {
        OpenScratch("ordwell-conv");
        // A 5 x 3 ramp, written as bytes: no writer of ours is under test here.
        std::string pixels;
        for (int i = 0; i < 15; ++i) pixels += (char)(i * 17);
        std::ofstream(File("a.pgm"), std::ios::binary) << "P5 5 3 255\n" << pixels;
    }
    void TearDown() override { CloseScratch(); }
};

TEST_F(Conventions, VersionAndWrongWords)
{
    Outcome v = Ordwell({"--version"});
    EXPECT_EQ(v.status, 0);
    EXPECT_TRUE(std::regex_match(v.out, std::regex("ordwell [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << v.out;
    struct Case {
        std::string word, first;
    } cases[] = {
        {"frobnicate", "ordwell: unknown command frobnicate\n"},
        {"--frobnicate", "ordwell: unknown option --frobnicate\n"},
    };
    for (const Case& c : cases) {
        Outcome r = Ordwell({c.word});
        EXPECT_EQ(r.status, 2) << c.word;
        EXPECT_EQ(r.err.substr(0, c.first.size()), c.first) << r.err;
        EXPECT_EQ(r.err.substr(c.first.size(), 6), "usage:") << r.err;
    }
}

TEST_F(Conventions, DashReadsStandardInputAndWritesStandardOutput)
{
    // The same result through files and through the streams, the input's
    // format found from its first bytes.
    ASSERT_EQ(Ordwell({"mirror", "a.pgm", "m.pgm"}).status, 0);
    Outcome piped = Ordwell({"mirror", "-", "-", "--to", "pgm"}, "cat a.pgm |");
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, Slurp(dir / "m.pgm"));
    // A PNG on standard input; info names the stream "-".
    ASSERT_EQ(Ordwell({"convert", "a.pgm", "a.png"}).status, 0);
    Outcome info = Ordwell({"info", "-"}, "cat a.png |");
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_EQ(info.out.substr(0, 45), "File: -\nText: No Comments\nWidth: 5\nHeight: 3\n");
    // --from names a format without a signature: the user raw type.
    std::ofstream(File("raw"), std::ios::binary) << std::string(6, '\x40');
    Outcome raw = Ordwell({"info", "-", "--from", "usr", "--width", "3", "--height", "2"}, "cat raw |");
    EXPECT_EQ(raw.status, 0) << raw.err;
    EXPECT_NE(raw.out.find("Width: 3\nHeight: 2\n"), std::string::npos) << raw.out;
}

TEST_F(Conventions, StreamsRefusedWithAReason)
{
    std::ofstream(File("words.txt")) << "hello, not an image\n";
    struct Case {
        std::vector<std::string> args;
        std::string input;  // shell words giving ordwell its standard input
        int status;
        std::string says;
    } cases[] = {
        {{"info", "-"}, "exec </dev/null;", 1, "standard input is empty"},
        {{"info", "-"}, "exec <words.txt;", 1, "name it with --from EXT"},
        {{"info", "-"}, "head -c 80000000 /dev/zero |", 1, "more than any image file needs"},
        {{"convert", "a.pgm", "-"}, "exec </dev/null;", 2, "--to EXT"},
        {{"convert", "a.pgm", "-", "--to", "bmp"}, "exec </dev/null;", 2, "no format writes this extension"},
    };
    for (const Case& c : cases) {
        Outcome r = Ordwell(c.args, c.input);
        EXPECT_EQ(r.status, c.status) << c.args[0] << " " << c.input;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(Conventions, SettingsFileLookupOrder)
{
    // The user raw type from the first settings file found: the current
    // directory's, then $XDG_CONFIG_HOME/ordwell/oxl.ini.
    std::ofstream(File("a.usr"), std::ios::binary) << std::string(12, '\x10');
    fs::create_directories(dir / "cfg" / "ordwell");
    std::ofstream(dir / "cfg" / "ordwell" / "oxl.ini") << "imagewidth=4\nimageheight=3\n";
    const std::string env = "HOME=" + Quote(dir.string()) + " XDG_CONFIG_HOME=" + Quote((dir / "cfg").string());
    Outcome config = Ordwell({"info", "a.usr"}, env);
    EXPECT_NE(config.out.find("Width: 4\nHeight: 3\n"), std::string::npos) << config.out << config.err;
    std::ofstream(File("oxl.ini")) << "imagewidth=6\nimageheight=2\n";
    Outcome here = Ordwell({"info", "a.usr"}, env);
    EXPECT_NE(here.out.find("Width: 6\nHeight: 2\n"), std::string::npos) << here.out << here.err;
}

// A command that draws no text starts without the font libraries; the
// desktop module has them.
TEST(Build, CommandLineDoesNotLinkFontLibraries)
{
    const fs::path bin(ORDWELL_BINARY_DIR);
    std::string exe = "ldd " + Quote((bin / "ordwell").string()) + " | grep -qiE 'freetype|fontconfig'";
    EXPECT_NE(std::system(exe.c_str()), 0);
    std::string module = "ldd " + Quote((bin / "libordwell_desktop.so").string()) + " | grep -qi freetype";
    EXPECT_EQ(std::system(module.c_str()), 0);
}

}  // namespace
