// The operation table: every row well formed (a new row that breaks a rule
// the front ends rely on fails here), and the one place values are read and
// checked, which the command line and Python both use.
#include "kernel/operations.h"
#include "tests/kernel/opsutil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using ops_test::Pixels;
using ops_test::Random;

// Checks the operation table row by row, then reads texts into values, builds the messages and
// runs whole rows. Arg finds an argument by name within one row and gives nullptr when the row has
// none. Call turns names and texts into an OpCall by way of ReadOpValue, and Outcome runs it and
// reduces the result to bytes, which lets the last test compare runs on one thread with runs on
// four. The test keeps ownership of the source images; Outcome destroys each result image.
const OpArg* Arg(const Operation& op, const char* name)
{
    for (size_t i = 0; i < op.argCount; ++i)
        if (std::strcmp(op.args[i].name, name) == 0) return &op.args[i];
    return nullptr;
}

TEST(OperationTable, EveryRowIsWellFormed)
{
    std::set<std::string> names;
    for (size_t i = 0; i < operationCount; ++i) {
        const Operation& op = *operations[i];
        SCOPED_TRACE(op.name);
        // The set holds the Python form of the names, so two rows whose command-line names differ
        // but turn into the same Python name also clash.
        EXPECT_TRUE(names.insert(PythonName(op)).second) << "two rows of one name";
        // Comparing addresses shows that the lookup reaches this very row, under either spelling,
        // and not another one that also matches.
        EXPECT_EQ(FindOperation(op.name), &op);
        EXPECT_EQ(FindOperation(PythonName(op).c_str()), &op);
        EXPECT_GE(ImageCount(op), 1u);
        EXPECT_TRUE(*op.summary);
        size_t outputs = 0;
        std::set<std::string> args;
        for (size_t j = 0; j < op.argCount; ++j) {
            const OpArg& a = op.args[j];
            SCOPED_TRACE(a.name);
            EXPECT_TRUE(args.insert(a.name).second) << "two arguments of one name";
            outputs += a.type == OpType::OUTPUT;
            // Options are "--word" and take a value exactly when they show one.
            EXPECT_EQ(a.option, std::strncmp(a.word, "--", 2) == 0);
            if (a.option) {
                EXPECT_EQ(a.type == OpType::FLAG, *a.metavar == '\0');
            }
            if (a.type == OpType::FLAG || a.type == OpType::RECT) {
                EXPECT_TRUE(a.option);
            }
            // The excluded argument is given by name and looked up in the same row. The assertion
            // has to stop the test on nullptr, as other is dereferenced next.
            if (a.excludes) {
                const OpArg* other = Arg(op, a.excludes);
                ASSERT_NE(other, nullptr) << "excludes an argument the row does not hold";
                EXPECT_TRUE(a.option && other->option);
            }
            if (a.type == OpType::CHOICE) {
                EXPECT_TRUE(*a.choices);
            }
        }
        // What the command line does with the result needs an OUT exactly when it writes one.
        EXPECT_EQ(outputs, op.gives == OpGives::IMAGE || op.gives == OpGives::PICTURE ? 1u : 0u);
    }
    // A space does not stand for the hyphen in rotate-left, and a null name is simply not found.
    EXPECT_EQ(FindOperation("rotate left"), nullptr);
    EXPECT_EQ(FindOperation(nullptr), nullptr);
}

TEST(OperationTable, ValuesAreReadAndCheckedByTheirRows)
{
    const OpArg level = OpInt("level", "LEVEL", 0, 4);
    // Ordered adds the rule that the first number is below the second; 10,10 and 200,10 test it,
    // as their numbers are all within 0 to 255.
    const OpArg stretch = OpOption(OpPoint("stretch", "--stretch", 0, 255), "LO,HI").Ordered();
    // A rectangle may start at negative coordinates, but 32768 is one more than a signed 16-bit
    // side can hold.
    const OpArg rect = OpRectOption("rect", "--rect");
    const OpArg gamma = OpFloatOption("gamma", "--gamma", 0.2, 1.0, "G");
    const OpArg op = OpChoice("op", "OP", "add sub xor");
    // Choices that are numbers match by value, so 05 is taken as 5, while the words of the choice
    // above match in any case.
    const OpArg cell = OpOption(OpChoice("cell", "--cell", "1 2 5 10"), "1|2|5|10");
    struct Case {
        const OpArg* arg;
        const char* text;
        bool good;
    } cases[] = {
        {&level, "0", true},
        {&level, "4", true},
        {&level, "5", false},
        {&level, "-1", false},
        {&level, "", false},
        {&level, "2x", false},
        {&level, "99999999999999999999", false},  // past long: bad, never wrapped
        {&stretch, "0,255", true},
        {&stretch, "10,10", false},  // LO must be below HI
        {&stretch, "200,10", false},
        {&stretch, "0,256", false},
        {&stretch, "5", false},
        {&stretch, "1,2,3", false},
        {&stretch, "1,", false},
        {&rect, "-5,4,40,300", true},
        {&rect, "1,2,3", false},
        {&rect, "0,0,0,32768", false},
        {&gamma, "0.2", true},
        {&gamma, "1", true},
        {&gamma, "1.01", false},
        {&gamma, "nan", false},
        {&gamma, "inf", false},
        {&gamma, "x", false},
        {&op, "XOR", true},
        {&op, "nand", false},
        {&cell, "05", true},
        {&cell, "3", false},
        {&cell, "five", false},
    };
    for (const Case& c : cases) {
        OpValue v;
        EXPECT_EQ(ReadOpValue(*c.arg, c.text, v), c.good) << c.arg->name << " " << c.text;
    }
    OpValue v;
    ASSERT_TRUE(ReadOpValue(op, "Sub", v));
    EXPECT_EQ(v.text, "sub");  // as the row spells it
    // The choice is the zero-based place in the row's list: in "add sub xor", sub is 1.
    EXPECT_EQ(v.choice, 1);
    ASSERT_TRUE(ReadOpValue(cell, "05", v));
    EXPECT_EQ(v.n[0], 5);
}

TEST(OperationTable, TextsNameTheArgumentAsEachFrontEndCallsIt)
{
    const Operation& map = *FindOperation("map");
    EXPECT_EQ(OpMust(*Arg(map, "stretch"), "--stretch"), "--stretch must be LO,HI with 0 <= LO < HI <= 255");
    EXPECT_EQ(OpMust(*Arg(map, "gamma"), "gamma"), "gamma must be a number from 0.2 to 1.0");
    EXPECT_EQ(OpMust(*Arg(*FindOperation("scale"), "width"), "WIDTH"), "WIDTH must be 0 to 65535");
    // The choices are listed with commas and "or" before the last, which is why the choice named
    // or gives "or or xor".
    EXPECT_EQ(OpMust(*Arg(*FindOperation("combine"), "op"), "op"), "op must be add, sub, min, max, and, or or xor");
    EXPECT_EQ(OpMust(*Arg(*FindOperation("render"), "cell"), "--cell"), "--cell must be 1, 2, 5 or 10");
    // This argument takes more than a plain list of words, so its message is the filter's own help
    // text.
    EXPECT_EQ(OpMust(*Arg(*FindOperation("filter"), "operator"), "OPERATOR"), FilterOperatorHelp());

    // Options that exclude each other are found whichever is given first, and share one bracket.
    std::vector<OpValue> values(map.argCount);
    // The indices are places in the map row, where IN and OUT come first as 0 and 1. An argument
    // added before equalize shifts them, and the numbers here must follow.
    values[3].given = true;  // equalize
    EXPECT_EQ(ExcludedOptions(map, values).first, -1);
    values[2].given = true;  // stretch
    // The pair comes in row order, not in the order given: equalize was set first and is still
    // second. A first of -1, as above, means no conflict.
    EXPECT_EQ(ExcludedOptions(map, values), std::make_pair(2, 3));
    EXPECT_EQ(OpSynopsis(map),
              "IN OUT [--stretch LO,HI | --equalize] [--gamma G] [--usage B,W | --invert] [--lut F] [--apply] "
              "[--rect L,T,R,B]");
}

// One row's call with its values given as the command line's texts.
OpCall Call(const char* name, std::vector<std::pair<const char*, const char*>> texts, std::vector<HIMAGE> images)
{
    OpCall call;
    call.op = FindOperation(name);
    // Values run parallel to the row's arguments, so each text must land at its argument's index;
    // arguments not named in texts keep a default OpValue.
    call.values.resize(call.op->argCount);
    call.images = std::move(images);
    for (const auto& [arg, text] : texts)
        for (size_t i = 0; i < call.op->argCount; ++i)
            if (std::strcmp(call.op->args[i].name, arg) == 0) {
                EXPECT_TRUE(ReadOpValue(call.op->args[i], text, call.values[i]));
            }
    return call;
}

// What a call gave, to compare: the result's pixels, or the counts.
std::vector<uint8_t> Outcome(const OpCall& call)
{
    OpResult result;
    Status status;
    EXPECT_TRUE(call.op->run(call, result, status)) << call.op->name;
    // A histogram row gives counts and no image, so there is nothing to destroy on this path.
    if (call.op->gives == OpGives::HISTOGRAM)
        return std::vector<uint8_t>((const uint8_t*)result.counts, (const uint8_t*)(result.counts + HISTO_BINS));
    // Pixels reads width by height only, so bytes that pad a row to its stride cannot make equal
    // pictures differ.
    std::vector<uint8_t> pixels = Pixels(result.image);
    DestroyImage(result.image);
    return pixels;
}

TEST(OperationTable, RowsRunSideBySideAsTheyRunOneAfterTheOther)
{
    // Python runs the kernel's rows in threads at once: none may share state with another call.
    std::vector<HIMAGE> images;
    for (unsigned seed = 1; seed <= 4; ++seed) images.push_back(Random(300, 200, seed));
    std::vector<OpCall> calls;
    for (HIMAGE im : images) {
        calls.push_back(Call("filter", {{"operator", "median"}}, {im}));
        calls.push_back(Call("filter", {{"operator", "gaussian"}, {"rect", "5,5,200,150"}}, {im}));
        calls.push_back(Call("map", {{"equalize", ""}, {"gamma", "0.5"}, {"apply", ""}}, {im}));
        calls.push_back(Call("histogram", {{"smooth", ""}}, {im}));
        // Each of these calls has images[0] as its second source, so several threads may read one
        // image at once; for the first image both sources are the same.
        calls.push_back(Call("combine", {{"op", "sub"}}, {im, images[0]}));
        calls.push_back(Call("rotate-left", {}, {im}));
        calls.push_back(Call("scale", {{"width", "123"}, {"height", "77"}}, {im}));
    }
    // The vector for the threads gets its full size now, because they assign to elements and a
    // growing vector would move them.
    std::vector<std::vector<uint8_t>> alone, together(calls.size());
    for (const OpCall& call : calls) alone.push_back(Outcome(call));
    std::vector<std::thread> threads;
    for (size_t t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // Thread t takes calls t, t + 4, t + 8 and so on, 7 of the 28 each. No two threads
            // write the same element, so no lock is needed. The rounds repeat the work to give
            // more overlap, and the outcome of the last one is what gets compared.
            for (int round = 0; round < 3; ++round)
                for (size_t k = t; k < calls.size(); k += 4) together[k] = Outcome(calls[k]);
        });
    // The joins must come before the comparison and before the images go, as the threads use both
    // together and the images.
    for (std::thread& t : threads) t.join();
    for (size_t k = 0; k < calls.size(); ++k) EXPECT_EQ(together[k], alone[k]) << k << " " << calls[k].op->name;
    for (HIMAGE im : images) DestroyImage(im);
}

}  // namespace
