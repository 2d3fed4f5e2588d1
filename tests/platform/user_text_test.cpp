// The dialog manager's text rules: number conversion, patterns, the edit
// buffer, mnemonics, wrapping.
#include <gtest/gtest.h>

#include "platform/user/usertext.h"

TEST(UserText, DlgIntConvertsIn16Bits)
{
    struct Case {
        const char* text;
        bool isSigned;
        bool ok;
        uint16_t value;
    };
    const Case cases[] = {
        {"640", false, true, 640},    {"  12  ", false, true, 12}, {"-5", true, true, static_cast<uint16_t>(-5)},
        {"-5", false, false, 0},       // no sign in unsigned reads
        {"40000", true, true, 40000},  // arrives as -25536 in a 16-bit signed
        {"65536", false, true, 0},     // 16-bit wrap
        {"", false, false, 0},        {"12a", true, false, 0},     {"-", true, false, 0},
        {"1.5", true, false, 0},
    };
    for (const Case& c : cases) {
        uint16_t v = 99;
        EXPECT_EQ(ParseDlgInt(c.text, c.isSigned, &v), c.ok) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
    uint16_t v;
    ParseDlgInt("40000", true, &v);
    EXPECT_EQ(static_cast<int16_t>(v), -25536);
}

TEST(UserText, PatternsMatchLikeTheFilePicker)
{
    EXPECT_TRUE(MatchPatternList("*.*  ", "README"));
    EXPECT_TRUE(MatchPatternList("*.*", "a.b.c"));
    EXPECT_TRUE(MatchPatternList("*.pcx", "PIC1.PCX"));
    EXPECT_FALSE(MatchPatternList("*.pcx", "pic1.pcxx"));
    EXPECT_TRUE(MatchPatternList("*.mtx;*.pcx", "b.pcx"));
    EXPECT_TRUE(MatchPatternList("a?c.*", "abc.txt"));
    EXPECT_FALSE(MatchPatternList("a?c.*", "ac.txt"));
    EXPECT_TRUE(MatchPatternList("gr?n.pcx", "gr\xC3\xBCn.pcx"));  // "ü" is one character
    EXPECT_FALSE(MatchPatternList("gr??n.pcx", "gr\xC3\xBCn.pcx"));
    EXPECT_TRUE(MatchPatternList("", "anything"));
}

TEST(UserText, EditBufferTypesOverSelectionAndKeepsItsLimit)
{
    EDITBUFFER e;
    e.limit = 6;
    EXPECT_TRUE(e.Replace("hello"));
    e.Move(1, false);
    e.Move(4, true);  // "ell" selected, as Shift+Right three times
    EXPECT_EQ(e.Selected(), "ell");
    EXPECT_TRUE(e.Replace("ipp"));
    EXPECT_EQ(e.text, "hippo");
    EXPECT_TRUE(e.Replace("0123"));  // room for one more only
    EXPECT_EQ(e.text, "hipp0o");
    EXPECT_FALSE(e.Replace("x"));
    e.Move(0, false);
    EXPECT_FALSE(e.Backspace());
    EXPECT_TRUE(e.Delete());
    EXPECT_EQ(e.text, "ipp0o");
    e.SetSel(0, -1);
    EXPECT_TRUE(e.Replace("a\r\nb"));  // one line only
    EXPECT_EQ(e.text, "a");
}

TEST(UserText, EditBufferStepsByCharacter)
{
    // "grün" in UTF-8, a lone Latin-1 byte, a 4-byte character, an overlong
    // form and a byte past the UTF-8 range: each invalid byte is a character.
    const std::string text = "gr\xC3\xBCn\xFC\xF0\x9F\x98\x80\xC0\xAF\xF8";
    std::vector<int> stops;
    for (int at = 0; at < (int)text.size(); at = NextCharAt(text, at)) stops.push_back(at);
    EXPECT_EQ(stops, (std::vector<int>{0, 1, 2, 4, 5, 6, 10, 11, 12}));
    for (size_t k = 1; k < stops.size(); ++k) EXPECT_EQ(PrevCharAt(text, stops[k]), stops[k - 1]);
    EXPECT_EQ(PrevCharAt(text, (int)text.size()), 12);

    EDITBUFFER e;
    e.Replace("\xC3\xBC\xC3\xBCx");  // "üüx"
    e.Move(4, false);
    EXPECT_TRUE(e.Backspace());  // the second "ü", both bytes
    EXPECT_EQ(e.text, "\xC3\xBCx");
    e.Move(0, false);
    EXPECT_TRUE(e.Delete());
    EXPECT_EQ(e.text, "x");
    e.limit = 3;
    EXPECT_TRUE(e.Replace("\xC3\xBC\xC3\xBC"));  // room for one "ü", not a byte of the next
    EXPECT_EQ(e.text, "\xC3\xBCx");
}

TEST(UserText, MnemonicsAndWrapping)
{
    EXPECT_EQ(MnemonicOf("Save &as..."), 'a');
    EXPECT_EQ(MnemonicOf("A && B"), 0);
    int u;
    EXPECT_EQ(StripMnemonic("E&xit", &u), "Exit");
    EXPECT_EQ(u, 1);
    auto measure = [](const std::string& s) { return static_cast<int>(s.size()); };
    auto lines = WrapText("one two three\nfour", 7, measure);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "one two");
    EXPECT_EQ(lines[1], "three");
    EXPECT_EQ(lines[2], "four");
    lines = WrapText("abcdefghij", 4, measure);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], "ij");
}
