// shotcheck FILE.png X Y RRGGBB [X Y RRGGBB ...]: checks screenshot pixels.
// A check on a rectangle "X,Y,W,H RRGGBB" asks that every pixel of it has the
// colour; "X,Y,W,H !RRGGBB" that some pixel differs (something was drawn
// there); "X,Y,W,H =RRGGBB" that some pixel has it; "X,Y,W,H ~RRGGBB" that
// none has it.
// "X,Y,W,H same OTHER.png" and "X,Y,W,H differs OTHER.png" compare that
// rectangle with the same one of another screenshot.
// Prints every mismatch with what was found; exits 1 when any differs.
#include <png.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// A second screenshot to compare with, held as rows of three bytes per pixel without padding.
struct SHOT {
    unsigned width = 0, height = 0;
    std::vector<png_byte> px;
    bool Load(const char* path)
    {
        png_image img{};
        img.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&img, path)) return false;
        // The format has to be set between the two read calls: it tells libpng what to convert to,
        // and PNG_IMAGE_SIZE is computed from it.
        img.format = PNG_FORMAT_RGB;
        px.resize(PNG_IMAGE_SIZE(img));
        if (!png_image_finish_read(&img, nullptr, px.data(), 0, nullptr)) return false;
        // The size is stored only after a full read, so after a failed first Load it is still 0 by
        // 0 and At treats each point as outside.
        width = img.width;
        height = img.height;
        return true;
    }
    unsigned long At(long x, long y) const
    {
        // No RGB value is above FFFFFF, so this result differs from every real pixel. Where the
        // other picture is smaller, the part it lacks counts as different.
        if (x < 0 || y < 0 || x >= (long)width || y >= (long)height) return 0xFFFFFFFFul;
        const png_byte* p = &px[((size_t)y * width + x) * 3];
        return ((unsigned long)p[0] << 16) | (p[1] << 8) | p[2];
    }
};

// Runs through all checks and counts the failed ones, so one run reports every mismatch. Returns 0
// when all hold, 1 for a mismatch or an unreadable picture, 2 for wrong arguments.
int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: shotcheck FILE.png X Y RRGGBB...\n");
        return 2;
    }
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, argv[1])) {
        std::fprintf(stderr, "shotcheck: cannot read %s\n", argv[1]);
        return 1;
    }
    img.format = PNG_FORMAT_RGB;
    std::vector<png_byte> px(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, px.data(), 0, nullptr)) return 1;
    int bad = 0;
    // Has no bounds check of its own: each caller must first make sure that the point lies inside
    // the picture.
    auto at = [&](long x, long y) {
        const png_byte* p = &px[((size_t)y * img.width + x) * 3];
        return ((unsigned long)p[0] << 16) | (p[1] << 8) | p[2];
    };
    // The step depends on the form of the check, so each branch moves i itself: by 3 for a
    // comparison or a single pixel, by 2 for a rectangle with a colour.
    for (int i = 2; i < argc;) {
        long rx, ry, rw, rh;
        // Four numbers read from one argument mark a rectangle; a plain "10" yields only one. This
        // form is tried before the colour form, which would otherwise take the word "same" for a
        // hexadecimal colour and read it as 0.
        if (std::sscanf(argv[i], "%ld,%ld,%ld,%ld", &rx, &ry, &rw, &rh) == 4 && i + 2 < argc &&
            (std::strcmp(argv[i + 1], "same") == 0 || std::strcmp(argv[i + 1], "differs") == 0)) {
            SHOT other;
            if (!other.Load(argv[i + 2])) {
                std::printf("shotcheck: cannot read %s\n", argv[i + 2]);
                return 1;
            }
            long diff = 0;
            for (long y = ry; y < ry + rh; ++y)
                for (long x = rx; x < rx + rw; ++x)
                    if (x >= 0 && y >= 0 && x < (long)img.width && y < (long)img.height)
                        diff += at(x, y) != other.At(x, y);
            bool same = std::strcmp(argv[i + 1], "same") == 0;
            if (same ? diff != 0 : diff == 0) {
                std::printf("%s: %s has %ld pixels that differ from %s\n", argv[1], argv[i], diff, argv[i + 2]);
                ++bad;
            }
            i += 3;
            continue;
        }
        if (std::sscanf(argv[i], "%ld,%ld,%ld,%ld", &rx, &ry, &rw, &rh) == 4 && i + 1 < argc) {
            const char* c = argv[i + 1];
            // A leading sign selects the rule and is skipped when the colour is read: "!FF0000"
            // gives mode '!' and want FF0000. Without a sign mode is 0.
            char mode = (*c == '!' || *c == '=' || *c == '~') ? *c : 0;
            unsigned long want = std::strtoul(c + (mode ? 1 : 0), nullptr, 16);
            long same = 0, total = 0;
            for (long y = ry; y < ry + rh; ++y)
                for (long x = rx; x < rx + rw; ++x)
                    if (x >= 0 && y >= 0 && x < (long)img.width && y < (long)img.height) {
                        ++total;
                        same += at(x, y) == want;
                    }
            // With 3 of 8 pixels matching, '!' and '=' hold, while '~' and the plain form fail.
            // Pixels outside the picture are not counted; if none is inside, total is 0 and only
            // '~' holds.
            bool ok = mode == '!'   ? same < total
                      : mode == '=' ? same > 0
                      : mode == '~' ? same == 0
                                    : same == total && total > 0;
            if (!ok) {
                std::printf("%s: %s has %ld of %ld pixels %06lx\n", argv[1], argv[i], same, total, want);
                ++bad;
            }
            i += 2;
            continue;
        }
        if (i + 2 >= argc) {
            std::fprintf(stderr, "shotcheck: incomplete check at %s\n", argv[i]);
            return 2;
        }
        long x = std::strtol(argv[i], nullptr, 10), y = std::strtol(argv[i + 1], nullptr, 10);
        unsigned long want = std::strtoul(argv[i + 2], nullptr, 16);
        // Also keeps at() within the pixel buffer. A point outside is counted as a mismatch and
        // the remaining checks still run.
        if (x < 0 || y < 0 || x >= (long)img.width || y >= (long)img.height) {
            std::printf("%s: (%ld,%ld) outside %ux%u\n", argv[1], x, y, img.width, img.height);
            ++bad;
            i += 3;
            continue;
        }
        unsigned long got = at(x, y);
        if (got != want) {
            std::printf("%s: (%ld,%ld) is %06lx, want %06lx\n", argv[1], x, y, got, want);
            ++bad;
        }
        i += 3;
    }
    // The count itself is not returned, because an exit status commonly keeps only eight bits and
    // 256 mismatches would read as 0.
    return bad ? 1 : 0;
}
