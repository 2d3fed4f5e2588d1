// The FITS header cards an image keeps: carried by copies and by every
// operation's result (each with a block of its own), and written back by the
// FITS writer less the structural and damaged ones.
#include "kernel/allocator.h"
#include "kernel/frameop.h"
#include "kernel/fts.h"
#include "kernel/geo.h"
#include "kernel/imageops.h"
#include "kernel/imageio.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Pads with blanks to IMAGE_CARD characters, the fixed size at which cards are stored. A longer
// text would be cut to that size.
std::string Card(const std::string& text)
{
    std::string c = text;
    c.resize(IMAGE_CARD, ' ');
    return c;
}

std::string Joined(const std::vector<std::string>& cards)
{
    std::string out;
    for (const std::string& c : cards) out += Card(c);
    return out;
}

// Each card is taken by its fixed length, not up to a NUL, so a comparison sees its padding and
// any odd byte. A handle without a record gives an empty list.
std::vector<std::string> CardsOf(HIMAGE h)
{
    std::vector<std::string> out;
    const IMAGE* im = ImageRecord(h);
    for (int32_t i = 0; im && i < im->cardCount; ++i) out.emplace_back(im->cards + (size_t)i * IMAGE_CARD, IMAGE_CARD);
    return out;
}

HIMAGE CardedImage(int width, int height, const std::vector<std::string>& cards)
{
    Status status;
    HIMAGE h = CreateImage((int16_t)width, (int16_t)height, status, IMAGE_SIDE_MAX);
    const std::string bytes = Joined(cards);
    // The count passed is in cards, not bytes. EXPECT is used because ASSERT returns without a
    // value, which a function returning a handle does not allow.
    EXPECT_TRUE(SetImageCards(h, bytes.data(), (int32_t)cards.size(), status));
    return h;
}

}  // namespace

TEST(FitsCards, CopiesAndEveryOperationsResultCarryTheSourcesCardsInABlockOfTheirOwn)
{
    const std::vector<std::string> cards = {"OBJECT  = 'M31     '", "EXPTIME =                 30.5",
                                            "HISTORY flat-fielded"};
    std::vector<std::string> want;
    for (const std::string& c : cards) want.push_back(Card(c));
    ImageFilter median;
    ASSERT_TRUE(ParseImageFilter("median", median));
    // All the operations share one signature so that a single loop can check them; only "combine"
    // uses the second image.
    const struct {
        const char* what;
        std::function<HIMAGE(HIMAGE, HIMAGE, Status&)> make;
    } cases[] = {
        {"duplicate", [](HIMAGE s, HIMAGE, Status& st) { return DuplicateImage(s, st); }},
        {"mirror", [](HIMAGE s, HIMAGE, Status& st) { return MirrorImage(s, st); }},
        {"flip", [](HIMAGE s, HIMAGE, Status& st) { return FlipImage(s, st); }},
        {"rotate", [](HIMAGE s, HIMAGE, Status& st) { return RotateImage(s, ROTATE_LEFT, st); }},
        {"scale", [](HIMAGE s, HIMAGE, Status& st) { return ScaleImage(s, 13, 4, st); }},
        {"reduce", [](HIMAGE s, HIMAGE, Status& st) { return ReduceImage(s, 1, st); }},
        {"filter", [&](HIMAGE s, HIMAGE, Status& st) { return FilterImage(s, median, nullptr, st); }},
        {"combine", [](HIMAGE s, HIMAGE d, Status& st) { return FrameOpImage(s, d, FrameOpFromWord("add"), st); }},
    };
    for (const auto& c : cases) {
        HIMAGE source = CardedImage(9, 6, cards);
        // The second image has a different OBJECT card, so the "combine" case shows that the
        // result takes the cards of its first operand and neither replaces nor adds to them with
        // those of the second.
        HIMAGE other = CardedImage(9, 6, {"OBJECT  = 'M33     '"});
        Status status;
        HIMAGE result = c.make(source, other, status);
        ASSERT_NE(result, 0) << c.what;
        EXPECT_TRUE(status.ok()) << c.what;
        // This compares addresses, not contents: a shared block would pass a content check while
        // the source lives, but would be released along with it.
        EXPECT_NE(ImageRecord(result)->cards, ImageRecord(source)->cards) << c.what;
        // The source gone (and its block with it), the result's cards stand.
        DestroyImage(source);
        DestroyImage(other);
        EXPECT_EQ(CardsOf(result), want) << c.what;
        DestroyImage(result);
    }
}

TEST(FitsCards, NoRoomForTheCardsIsNoMemoryAndLeavesNothingBehind)
{
    // Records come, card blocks do not.
    static const KernelAllocator noCards{
        [](KernelHeap heap, size_t bytes) -> void* {
            // Image records and card blocks both come from HEAP_LOCAL, so size tells them apart: a
            // request of exactly sizeof(IMAGE) goes through and any other local one fails.
            // Requests on other heaps pass, so pixel memory is still to be had.
            if (heap == HEAP_LOCAL && bytes != sizeof(IMAGE)) return nullptr;
            return g_defaultAllocator.alloc(heap, bytes);
        },
        [](KernelHeap heap, void* block) { return g_defaultAllocator.release(heap, block); }};
    // The source must be made before the allocator is switched, or its own card block would be
    // refused and there would be nothing to copy.
    HIMAGE source = CardedImage(5, 4, {"OBJECT  = 'M31     '"});
    SetKernelAllocator(&noCards);
    Status copied, set, rotated;
    EXPECT_EQ(DuplicateImage(source, copied), 0);
    EXPECT_FALSE(AddImageCards(source, Card("HISTORY more").data(), 1, set));
    EXPECT_EQ(RotateImage(source, ROTATE_RIGHT, rotated), 0);
    // The default allocator comes back before the checks, because the ASSERT below can leave the
    // test early and would otherwise leave the failing allocator in place for later tests.
    SetKernelAllocator(nullptr);
    for (const Status* s : {&copied, &set, &rotated}) {
        EXPECT_EQ(s->code, StatusCode::NO_MEMORY);
        ASSERT_FALSE(s->notices.empty());
        EXPECT_EQ(s->notices.back().text, "Unable to Allocate Local Memory");
    }
    EXPECT_EQ(CardsOf(source), std::vector<std::string>{Card("OBJECT  = 'M31     '")});  // kept as it was
    DestroyImage(source);
}

// Each card and whether the writer puts it after its own five.
TEST(FitsCards, TheWriterLeavesOutStructuralAndDamagedCards)
{
    // The order of the table matters for CONTINUE, whose fate follows the card before it: the
    // first comes after the kept LONG card and is written, the second after the refused card with
    // a NUL and is dropped. The NAXIS3 and NAXISA rows show that a structural name is matched with
    // its number, not by its first letters alone. The cards are std::string so that the one
    // holding a NUL can state its length.
    const struct {
        std::string card;
        bool written;
    } cases[] = {
        {"SIMPLE  =                    T", false},
        {"XTENSION= 'BINTABLE'", false},
        {"BITPIX  =                   16", false},
        {"NAXIS3  =                    4", false},
        {"EXTEND  =                    T", false},
        {"PCOUNT  =                    0", false},
        {"BZERO   =                32768", false},
        {"BSCALE  =                  1.0", false},
        {"BLANK   =                   -1", false},
        {"CHECKSUM= 'AbCdAbCdAbCdAbCd'", false},
        {"DATASUM = '0       '", false},
        {"ZCMPTYPE= 'RICE_1  '", false},
        {"ZTILE1  =                  100", false},
        {"TFORM1  = '1PB(112)'", false},
        {"NAXISA  = 'not an axis'", true},
        {"DATE-OBS= '2026-12-31T22:00:00'", true},
        {"EXPTIME =                 30.5 / seconds", true},
        {"HIERARCH ESO DET CHIP = 'CCD 1'", true},
        {"COMMENT = 'a comment may say anything, quotes too", true},
        {"        a blank keyword's text", true},
        {"LONG    = 'going on&'", true},
        {"CONTINUE  ' and on'", true},
        {std::string("OBJECT  = 'M31' / a NUL \0 in it", 32), false},
        {"CONTINUE  ' goes with the card before'", false},
        {"COMMENT 20\xB0"
         "C in the dome",
         false},
        {"COMMENT a tab\there", false},
        {"lower   =                    1", false},
        {"TWO WORD=                    2", false},
        {"OBJECT  = 'no closing quote", false},
        {"JUNK    = not a value", false},
        {"AIRMASS =                 1.25", true},
    };
    // The whole table goes into one image, and want collects the kept cards in the same order,
    // padded as they will be read back.
    std::vector<std::string> cards, want;
    for (const auto& c : cases) {
        cards.push_back(c.card);
        if (c.written) want.push_back(Card(c.card));
    }
    HIMAGE h = CardedImage(4, 3, cards);
    std::vector<uint8_t> file;
    ASSERT_TRUE(EncodeFTS(h, file));
    DestroyImage(h);
    ASSERT_EQ(file.size() % FITS_RECORD, 0u);
    // Read back, the file's cards are the writer's five and those kept.
    Status status;
    HIMAGE back = DecodeFTS(file.data(), file.size(), 8, status);
    ASSERT_NE(back, 0);
    EXPECT_TRUE(status.ok());
    std::vector<std::string> got = CardsOf(back);
    // The table marks nine cards as written, so 14 are expected in all. The size is asserted first
    // because the lines below index got and step five cards into it.
    ASSERT_EQ(got.size(), 5 + want.size());
    EXPECT_EQ(got[0], Card("SIMPLE  =                    T / conforms to the FITS standard"));
    EXPECT_EQ(got[1], Card("BITPIX  =                    8"));
    EXPECT_EQ(std::vector<std::string>(got.begin() + 5, got.end()), want);
    DestroyImage(back);
}

TEST(FitsCards, HistoryFoldsAtABlankWithinACardsTextOrAtItsEnd)
{
    const std::string x72(72, 'x');
    // A card has 72 characters after "HISTORY ", and "ordwell " takes 8 of the first, leaving 64
    // for text. With 64 letters and " b" the text breaks at the blank, which is dropped. A word of
    // 72 moves whole to the next card, but one of 74 has no blank to break at and is cut at 72,
    // leaving "yz". In the last case the two bytes of the accented letter and the newline each
    // become a question mark.
    const struct {
        std::string text;
        std::vector<std::string> cards;  // after "HISTORY "
    } cases[] = {
        {"filter median", {"ordwell filter median"}},
        {std::string(64, 'a'), {"ordwell " + std::string(64, 'a')}},  // exactly 72
        {std::string(64, 'a') + " b", {"ordwell " + std::string(64, 'a'), "b"}},
        {"map --lut " + x72, {"ordwell map --lut", x72}},
        {"filter " + x72 + "yz", {"ordwell filter", x72, "yz"}},
        {"map --lut /data/caf\xC3\xA9\n.lut", {"ordwell map --lut /data/caf???.lut"}},
    };
    for (const auto& c : cases) {
        std::string want;
        // The expected value is one string with the padded cards end to end and no separator, the
        // same layout Joined builds for SetImageCards.
        for (const std::string& t : c.cards) want += Card("HISTORY " + t);
        EXPECT_EQ(FitsHistoryCards(c.text), want) << c.text;
    }
}
