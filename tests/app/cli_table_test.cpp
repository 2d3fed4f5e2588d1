// The command line's commands made from the operation table: the usage
// lines, and the texts and statuses for bad values, exactly as the command
// line has always given them.
#include "kernel/pgm.h"
#include "tests/reported.h"
#include "tests/app/cli_fixture.h"
#include "tests/test_image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace clitest;

// Runs the ordwell program on command lines and compares its exit status, standard output and
// standard error with literal texts, character for character. Before each test SetUp opens a
// scratch directory and saves a 12 x 8 image there as in.pgm, so a refused command line that names
// it fails for its arguments and not for a missing input. Ordwell hands each run back as an
// Outcome, and the tests share nothing else.
class TableCli : public CliFixture {
protected:
    void SetUp() override
    {
        OpenScratch("ordwell-table");
        HIMAGE im = TestImage(12, 8);
        // EXPECT rather than ASSERT lets the image be destroyed even when the save fails.
        EXPECT_EQ(SavePGM(im, File("in.pgm").c_str()), 0);
        DestroyImage(im);
    }
    void TearDown() override { CloseScratch(); }
};

TEST_F(TableCli, HelpListsEveryCommandInItsOrder)
{
    Outcome r = Ordwell({"--help"});
    ASSERT_EQ(r.status, 0);
    // The whole text is compared, so a new command or option must be added here in its printed
    // place. Adjacent literals join without a line break: the map line and the reading options
    // line each span two literals but print as one line.
    EXPECT_EQ(r.out,
              "usage: ordwell [--screen WxH] [--scale N] [FILE...]\n"
              "       ordwell --headless [--screen WxH] --script S [FILE...]\n"
              "       ordwell info IN [--cards]\n"
              "       ordwell convert IN OUT\n"
              "       ordwell mirror IN OUT\n"
              "       ordwell flip IN OUT\n"
              "       ordwell rotate-left IN OUT\n"
              "       ordwell rotate-right IN OUT\n"
              "       ordwell scale IN OUT WIDTH HEIGHT [--keep-aspect]\n"
              "       ordwell reduce IN OUT LEVEL\n"
              "       ordwell filter IN OUT OPERATOR [--rect L,T,R,B]\n"
              "       ordwell combine OP SRC DST OUT\n"
              "       ordwell histogram IN [--rect L,T,R,B] [--smooth]\n"
              "       ordwell map IN OUT [--stretch LO,HI | --equalize] [--gamma G] [--usage B,W | --invert] "
              "[--lut F] [--apply] [--rect L,T,R,B]\n"
              "       ordwell profile IN X0,Y0 X1,Y1\n"
              "       ordwell render IN OUT.png [--cell 1|2|5|10]\n"
              "       ordwell batch OPERATION ARGS... --out DIR FILE...\n"
              "reading options of every command: [--ext .E --header N --width W --height H --bits 8|16 --shift "
              "S --max-side N --limits MODE]\n"
              "streams: - as IN reads standard input [--from EXT], - as OUT writes standard output --to EXT\n");
}

TEST_F(TableCli, BadValuesGetTheirLineThenTheUsage)
{
    // One line in spite of the two literals, shared by the five map cases below.
    const std::string mapUsage =
        "usage: ordwell map IN OUT [--stretch LO,HI | --equalize] [--gamma G] [--usage B,W | "
        "--invert] [--lut F] [--apply] [--rect L,T,R,B]\n";
    // The values sit at the edges of the rules: 9,9 fails because LO must be strictly below HI,
    // 40000 is above the signed 16-bit maximum of 32767, and inf is outside 0.2 to 1.0. A missing
    // argument, as in the last case, gives the usage with no line before it.
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"map", "in.pgm", "o.pgm", "--equalize", "--stretch", "0,9"},
         "ordwell: map: --stretch and --equalize exclude each other\n" + mapUsage},
        {{"map", "in.pgm", "o.pgm", "--invert", "--usage=1,2"},
         "ordwell: map: --usage and --invert exclude each other\n" + mapUsage},
        {{"map", "in.pgm", "o.pgm", "--stretch", "9,9"},
         "ordwell: map: --stretch must be LO,HI with 0 <= LO < HI <= 255\n" + mapUsage},
        {{"map", "in.pgm", "o.pgm", "--usage", "0,40000"},
         "ordwell: map: --usage must be B,W (16-bit numbers)\n" + mapUsage},
        {{"map", "in.pgm", "o.pgm", "--gamma", "inf"},
         "ordwell: map: --gamma must be a number from 0.2 to 1.0\n" + mapUsage},
        {{"profile", "in.pgm", "1,2", "3"},
         "ordwell: profile: X1,Y1 must be two numbers\nusage: ordwell profile IN X0,Y0 X1,Y1\n"},
        {{"render", "in.pgm", "o.pgm"},
         "ordwell: render: OUT must be a .png file\nusage: ordwell render IN OUT.png [--cell 1|2|5|10]\n"},
        {{"render", "in.pgm", "o.png", "--cell", "3"},
         "ordwell: render: --cell must be 1, 2, 5 or 10\nusage: ordwell render IN OUT.png [--cell 1|2|5|10]\n"},
        {{"histogram", "in.pgm", "--smooth=yes"},
         "ordwell: histogram: --smooth takes no value\nusage: ordwell histogram IN [--rect L,T,R,B] [--smooth]\n"},
        {{"rotate-left", "in.pgm"}, "usage: ordwell rotate-left IN OUT\n"},
    };
    for (const Case& c : cases) {
        Outcome r = Ordwell(c.args);
        // The first and last words tell apart the cases that share a command.
        EXPECT_EQ(r.status, 2) << c.args[0] << " " << c.args.back();
        // Equality, not a search, so an additional warning or a repeated usage fails too.
        EXPECT_EQ(r.err, c.err) << c.args[0] << " " << c.args.back();
        EXPECT_EQ(r.out, "");
    }
    // Python's spelling is not a command's.
    EXPECT_EQ(Ordwell({"rotate_left", "in.pgm", "o.pgm"}).status, 2);
}

}  // namespace
