// shotcheck FILE.png X Y RRGGBB [X Y RRGGBB ...]: checks screenshot pixels.
// Prints every mismatch with what was found; exits 1 when any differs.
#include <png.h>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 5 || (argc - 2) % 3) {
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
    for (int i = 2; i + 2 < argc; i += 3) {
        long x = std::strtol(argv[i], nullptr, 10), y = std::strtol(argv[i + 1], nullptr, 10);
        unsigned long want = std::strtoul(argv[i + 2], nullptr, 16);
        if (x < 0 || y < 0 || x >= (long)img.width || y >= (long)img.height) {
            std::printf("%s: (%ld,%ld) outside %ux%u\n", argv[1], x, y, img.width, img.height);
            ++bad;
            continue;
        }
        const png_byte* p = &px[((size_t)y * img.width + x) * 3];
        unsigned long got = ((unsigned long)p[0] << 16) | (p[1] << 8) | p[2];
        if (got != want) {
            std::printf("%s: (%ld,%ld) is %06lx, want %06lx\n", argv[1], x, y, got, want);
            ++bad;
        }
    }
    return bad ? 1 : 0;
}
