// TIFF files written by Pillow and re-encoded by libtiff's own tools, read
// through the reader table and compared with Pillow's decoding of the same
// file; the writer's files read back by Pillow and tiffinfo.
#include "kernel/formats.h"
#include "tests/reported.h"
#include "tests/test_image.h"
#include "kernel/tiff.h"
#include "tests/kernel/capture.h"
#include "tests/kernel/displayed.h"
#include "tests/kernel/pixels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

bool HavePillow() { return std::system("/usr/bin/python3 -c 'import PIL, numpy' >/dev/null 2>&1") == 0; }
bool HaveTiffcp() { return std::system("test -x /usr/bin/tiffcp -a -x /usr/bin/tiffinfo") == 0; }

// raw(): an uncompressed strip file of any depth, written by hand so 2 and
// 4-bit files exist (Pillow writes none); tiffcp then re-encodes it. The
// expected values are Pillow's reading of the final file: gray as Pillow
// scales it, palette indices with the palette, 16-bit samples' high byte.
const char* const PRELUDE = R"(import sys, struct, subprocess, numpy as np
from PIL import Image
d = sys.argv[1]
rng = np.random.default_rng(3)
def raw(name, a, bits, photometric, cmap=None):
    h, w = a.shape
    rows = b''
    for r in a:
        v = 0; n = 0; row = bytearray()
        for x in r:
            v = (v << bits) | int(x); n += bits
            if n == 8: row.append(v); v = 0; n = 0
        if n: row.append(v << (8 - n))
        rows += bytes(row)
    tags = [(256, 4, w), (257, 4, h), (258, 3, bits), (259, 3, 1), (262, 3, photometric),
            (273, 4, 0), (277, 3, 1), (278, 4, h), (279, 4, len(rows))]
    extra = b''
    if cmap is not None: tags.append((320, 3, None))
    ifd = 8; data = ifd + 2 + 12 * len(tags) + 4
    out = bytearray(b'II*\0' + struct.pack('<I', ifd) + struct.pack('<H', len(tags)))
    cm_at = data + len(rows)
    for tag, typ, val in tags:
        if tag == 273: val = data
        if tag == 320: out += struct.pack('<HHII', tag, 3, 3 << bits, cm_at); continue
        out += struct.pack('<HHI', tag, typ, 1) + (struct.pack('<HH', val, 0) if typ == 3 else struct.pack('<I', val))
    out += struct.pack('<I', 0) + rows
    if cmap is not None: out += struct.pack('<%dH' % (3 << bits), *np.asarray(cmap, dtype=np.uint16).T.reshape(-1))
    open(d + '/' + name, 'wb').write(bytes(out))
def tiffcp(src, dst, *opts): subprocess.run(['/usr/bin/tiffcp'] + list(opts) + [d + '/' + src, d + '/' + dst], check=True)
def expect(name):
    im = Image.open(d + '/' + name)
    if im.mode in ('I;16', 'I;16B', 'I;16L', 'I'): v = np.array(im).astype(np.int64) >> 8
    elif im.mode in ('RGB', 'RGBA', 'CMYK', 'YCbCr'):
        c = np.array(im.convert('RGB')); open(d + '/' + name + '.rgb', 'wb').write(c.tobytes())
        v = c[:, :, 0].astype(np.int64) if (c[:, :, 0] == c[:, :, 1]).all() and (c[:, :, 0] == c[:, :, 2]).all() else -np.ones(c.shape[:2], np.int64)
    else: v = np.array(im.convert('L') if im.mode == '1' else im).astype(np.int64)
    with open(d + '/' + name + '.txt', 'w') as o:
        o.write('%d %d\n' % (v.shape[1], v.shape[0]))
        o.write(' '.join(str(int(x)) for x in v.reshape(-1)) + '\n')
        pal = im.getpalette() if im.mode == 'P' else None
        o.write(' '.join(str(x) for x in (pal or [])[:768]))
photo = np.frombuffer(open(d + '/photo.rgb', 'rb').read(), np.uint8).reshape(150, 200, 3)
g = (np.arange(11 * 7).reshape(7, 11) * 37 % 256).astype(np.uint8)
idx = (np.arange(11 * 7).reshape(7, 11) * 5 % 256).astype(np.uint8)
pal = [(i * 7 % 256, 255 - i, i * 3 % 256) for i in range(256)]
)";

struct Variant {
    const char* file;
    const char* python;   // makes the file
    const char* warning;  // the box it is announced by, or nullptr
};

const Variant VARIANTS[] = {
    {"gray8.tif", "Image.fromarray(g, 'L').save(d + '/gray8.tif', compression='tiff_lzw')", nullptr},
    {"tiled.tiff",
     "Image.fromarray(g, 'L').save(d + '/t.tif'); tiffcp('t.tif', 'tiled.tiff', '-t', '-w', '16', '-l', '16', '-c', "
     "'zip')",
     nullptr},
    {"pal8.tif", "p = Image.fromarray(idx, 'P'); p.putpalette([c for e in pal for c in e]); p.save(d + '/pal8.tif')",
     nullptr},
    {"bilevel.tif", "Image.fromarray(g > 100).save(d + '/b.tif'); tiffcp('b.tif', 'bilevel.tif', '-c', 'g4')", nullptr},
    {"gray4.tif", "raw('g4raw.tif', g >> 4, 4, 1); tiffcp('g4raw.tif', 'gray4.tif', '-c', 'lzw')", nullptr},
    {"gray2.tif", "raw('gray2.tif', g >> 6, 2, 1)", nullptr},
    {"pal4.tif",
     "raw('p4raw.tif', idx % 16, 4, 3, [(e[0] * 257, e[1] * 257, e[2] * 257) for e in pal[:16]]); tiffcp('p4raw.tif', "
     "'pal4.tif', '-c', 'packbits')",
     nullptr},
    {"gray16.tif", "Image.fromarray((g.astype(np.uint16) * 257 + 3), 'I;16').save(d + '/gray16.tif')",
     "WARNING: 16-bit samples reduced to 8 bits"},
    {"pages.tif",
     "Image.fromarray(g, 'L').save(d + '/pages.tif', save_all=True, append_images=[Image.fromarray(255 - g, 'L')])",
     nullptr},
    {"graypix.tif",
     "Image.fromarray(np.stack([g, g, g], axis=2), 'RGB').save(d + '/graypix.tif', compression='tiff_deflate')",
     nullptr},
    {"photo.tif", "Image.fromarray(photo, 'RGB').save(d + '/photo.tif', compression='tiff_lzw')",
     "WARNING: Colours reduced to 256"},
    {"alpha.tif", "Image.fromarray(np.dstack([photo, photo[:, :, :1]]), 'RGBA').save(d + '/alpha.tif')",
     "WARNING: Colours reduced to 256"},
    {"ycbcr.tif",
     "Image.fromarray(photo, 'RGB').save(d + '/p.tif'); tiffcp('p.tif', 'ycbcr.tif', '-c', 'jpeg:95', '-r', '16')",
     "WARNING: Colours reduced to 256"},
};

struct Expected {
    int width = 0, height = 0;
    std::vector<int> pixels, palette;
};

Expected ReadExpected(const std::string& path)
{
    Expected e;
    std::ifstream in(path);
    in >> e.width >> e.height;
    e.pixels.resize((size_t)e.width * e.height);
    for (int& p : e.pixels) in >> p;
    for (int v; in >> v;) e.palette.push_back(v);
    return e;
}

std::string RunPython(const ScratchDir& dir, const std::string& script)
{
    std::ofstream(dir.File("make.py")) << script;
    std::string out = dir.File("python.out");
    int rc = std::system(
        ("/usr/bin/python3 '" + dir.File("make.py") + "' '" + dir.Path().string() + "' >'" + out + "' 2>&1").c_str());
    std::ifstream in(out);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return rc == 0 ? std::string() : text;
}

}  // namespace

TEST(TIFF, FilesOfEveryKindReadAsTheirReferenceDecoderReadsThem)
{
    if (!HavePillow()) GTEST_SKIP() << "Pillow (Debian python3-pil) is not installed";
    if (!HaveTiffcp()) GTEST_SKIP() << "libtiff's tools (Debian libtiff-tools) are not installed";
    ScratchDir dir;
    const std::vector<uint8_t> photo = PhotoLike(200, 150);
    WriteBytes(dir.File("photo.rgb"), photo);
    std::string script = PRELUDE;
    for (const Variant& v : VARIANTS) script += std::string(v.python) + "\nexpect('" + v.file + "')\n";
    ASSERT_EQ(RunPython(dir, script), "");
    for (const Variant& v : VARIANTS) {
        Expected e = ReadExpected(dir.File(std::string(v.file) + ".txt"));
        ReadSettings settings;
        const ReaderRow* row = FindReader(v.file, settings);
        ASSERT_NE(row, nullptr) << v.file;
        ReportCapture cap;
        HIMAGE h = ReadReported(*row, dir.File(v.file).c_str(), settings);
        ASSERT_NE(h, 0) << v.file << ": " << (cap.boxes.empty() ? "" : cap.boxes[0].text);
        EXPECT_EQ(cap.Lines(), v.warning ? std::vector<std::string>{v.warning} : std::vector<std::string>{}) << v.file;
        IMAGE* im = ImageRecord(h);
        EXPECT_EQ(im->width, e.width) << v.file;
        EXPECT_EQ(im->height, e.height) << v.file;
        if (e.pixels[0] < 0) {
            // True colour: the displayed colours within quantization error of Pillow's.
            Bytes rgb = ReadBytes(dir.File(std::string(v.file) + ".rgb"));
            ASSERT_EQ(rgb.size(), (size_t)e.width * e.height * 3) << v.file;
            EXPECT_GE(DisplayedPSNR(h, rgb.data(), e.width, e.height), 35.0) << v.file;
            DestroyImage(h);
            continue;
        }
        int wrong = 0;
        for (int y = 0; y < e.height; ++y)
            for (int x = 0; x < e.width; ++x)
                if (Px(h, x, y) != e.pixels[(size_t)y * e.width + x] && wrong++ < 3)
                    ADD_FAILURE() << v.file << " at " << x << "," << y << ": " << (int)Px(h, x, y) << " not "
                                  << e.pixels[(size_t)y * e.width + x];
        EXPECT_EQ(im->color, e.palette.empty() ? 0 : 1) << v.file;
        // Pillow lists a short palette's entries only as far as the file has them.
        for (size_t i = 0; i + 2 < e.palette.size(); i += 3) {
            const PALENTRY& c = im->lut[i / 3];
            ASSERT_EQ((std::vector<int>{c.red, c.green, c.blue}),
                      (std::vector<int>{e.palette[i], e.palette[i + 1], e.palette[i + 2]}))
                << v.file << " entry " << i / 3;
        }
        DestroyImage(h);
        WriteSeed("tiff", v.file, ReadBytes(dir.File(v.file)));
    }
}

TEST(TIFF, RefusalsSayWhy)
{
    ScratchDir dir;
    HIMAGE h = TestImage(3, 2);
    std::vector<uint8_t> good;
    ASSERT_TRUE(EncodeTIFF(h, good));
    DestroyImage(h);
    struct Case {
        const char* what;
        Bytes file;
        const char* line;
    } cases[] = {
        {"not a TIFF", Bytes{'P', '5', ' ', '1', ' ', '1', '\n', 0}, "ERROR: Not a valid TIFF file!"},
        {"header only", Bytes(good.begin(), good.begin() + 8), nullptr},
        {"directory cut", Bytes(good.begin(), good.begin() + 30), nullptr},
    };
    for (const Case& c : cases) {
        ReportCapture cap;
        EXPECT_EQ(DecodeTIFF(c.file.data(), c.file.size()), 0) << c.what;
        ASSERT_EQ(cap.Lines().size(), 1u) << c.what;
        if (c.line)
            EXPECT_EQ(cap.Lines()[0], c.line) << c.what;
        else
            EXPECT_EQ(cap.Lines()[0].rfind("ERROR: ", 0), 0u) << c.what << ": " << cap.Lines()[0];
    }
    ReportCapture cap;
    EXPECT_EQ(LoadTIFF(dir.File("none.tif").c_str()), 0);
    EXPECT_EQ(cap.Lines(), std::vector<std::string>{"ERROR: Unable to open input file!"});
}
