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

// Imports numpy as well as PIL because the script text in PRELUDE uses both. An exit status of 0
// means both imports worked; any output is thrown away.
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

// One row of the reference test. The python text of all rows runs as a single script after
// PRELUDE, so it can use the arrays g, idx, pal and photo and the helpers raw() and tiffcp(), and
// has to leave those names intact for later rows.
struct Variant {
    const char* file;
    const char* python;   // makes the file
    const char* warning;  // the box it is announced by, or nullptr
};

// A row with nullptr must read in silence. In gray16.tif a gray of 37 is stored as 37 * 257 + 3 =
// 9512, or 0x2528, whose high byte is 37 again. graypix.tif stores gray in three equal channels,
// and expect() writes it as plain gray, so the reader must give a gray image for it with no
// warning about colours. pages.tif has a second, inverted page, so reading the wrong page would
// fail on the pixels.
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

// What expect() wrote about one file. A first pixel of -1 marks a true-colour image, whose colours
// are in a separate .rgb file; palette is empty unless Pillow opened the file in its palette mode.
struct Expected {
    int width = 0, height = 0;
    std::vector<int> pixels, palette;
};

// The file has the width and height, the pixels row by row, then the palette as r g b numbers. No
// count precedes the palette: it is whatever follows the last of the width * height pixels.
Expected ReadExpected(const std::string& path)
{
    Expected e;
    std::ifstream in(path);
    in >> e.width >> e.height;
    e.pixels.resize((size_t)e.width * e.height);
    for (int& p : e.pixels) in >> p;
    // Ends when extraction fails at the end of the file; with no palette it fails at once and the
    // list stays empty.
    for (int v; in >> v;) e.palette.push_back(v);
    return e;
}

// Runs the script with the scratch directory as its argument, which the script text reads as d.
// Returns an empty string when Python exits with 0, even if it printed something, and otherwise
// what it printed, so an ASSERT_EQ against an empty string shows the traceback.
std::string RunPython(const ScratchDir& dir, const std::string& script)
{
    // The stream is a temporary that is closed at the end of this statement, so the whole script
    // is on disk before Python starts.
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
    // 200 wide and 150 high, the size that PRELUDE gives photo.rgb when it reshapes it to (150,
    // 200, 3). The file has to be there before the script runs, because PRELUDE opens it whatever
    // the variants are.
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
            // DisplayedPSNR gets a bare pointer, so the length is asserted first: 200 * 150 * 3 =
            // 90000 bytes.
            ASSERT_EQ(rgb.size(), (size_t)e.width * e.height * 3) << v.file;
            EXPECT_GE(DisplayedPSNR(h, rgb.data(), e.width, e.height), 35.0) << v.file;
            DestroyImage(h);
            // True-colour files leave the round here, so the exact pixel and palette checks and
            // WriteSeed below apply to the other files.
            continue;
        }
        // Raised on each mismatch, but just the first three are printed, so a wholly wrong image
        // does not flood the log.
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
    // The cut cases below are taken from a sound file of the program's own encoder, so their
    // length is the reason they fail. The image is no longer needed once the bytes are in good.
    ASSERT_TRUE(EncodeTIFF(h, good));
    DestroyImage(h);
    struct Case {
        const char* what;
        Bytes file;
        // nullptr accepts any text after "ERROR: "; the exact wording is fixed just for bytes that
        // are no TIFF at all.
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
    // A fresh capture, since those of the loop ended with their rounds. The missing file gives the
    // same words that status_test.cpp lists for .tif, as caption, colon and text.
    ReportCapture cap;
    EXPECT_EQ(LoadTIFF(dir.File("none.tif").c_str()), 0);
    EXPECT_EQ(cap.Lines(), std::vector<std::string>{"ERROR: Unable to open input file!"});
}

namespace {

// tif(): a strip file written by hand, so every depth, sample format and
// strip layout exists (Pillow writes few of them): the directory first, then
// the strips (deflated when asked), cut to `keep` bytes when asked.
// expect() writes the pixels the rule gives, worked out here with numpy:
// "w h channels" then the values (gray, or the displayed r g b).
const char* const KINDS = R"(import sys, struct, zlib, numpy as np
d = sys.argv[1]
rng = np.random.default_rng(5)
def pack(rows, bits, kind):
    if bits in (16, 32, 64): return rows.astype('<%s%d' % (kind, bits // 8)).tobytes()
    out = bytearray()
    for r in rows:
        v = 0; n = 0
        for x in r.reshape(-1):
            v = (v << bits) | int(x); n += bits
            while n >= 8: n -= 8; out.append((v >> n) & 255)
        if n: out.append((v << (8 - n)) & 255)
        v = 0; n = 0
    return bytes(out)
def tif(name, a, bits, photometric, fmt=1, rps=None, deflate=False, keep=None):
    a = np.asarray(a)
    if a.ndim == 2: a = a[:, :, None]
    h, w, s = a.shape
    rps = rps or h
    strips = [pack(a[y:y + rps], bits, 'f' if fmt == 3 else 'u') for y in range(0, h, rps)]
    if deflate: strips = [zlib.compress(st) for st in strips]
    if deflate == 'spoilt': strips = [b'\xff' + st[1:] for st in strips]
    tags = {256: (4, [w]), 257: (4, [h]), 258: (3, [bits] * s), 259: (3, [8 if deflate else 1]),
            262: (3, [photometric]), 273: (4, [0] * len(strips)), 277: (3, [s]), 278: (4, [rps]),
            279: (4, [len(st) for st in strips]), 284: (3, [1]), 339: (3, [fmt] * s)}
    size = {3: 2, 4: 4}
    ifd_end = 8 + 2 + 12 * len(tags) + 4
    p = ifd_end + sum(len(v) * size[t] for t, v in tags.values() if len(v) * size[t] > 4)
    offs = []
    for st in strips: offs.append(p); p += len(st)
    tags[273] = (4, offs)
    out = bytearray(b'II*\0' + struct.pack('<IH', 8, len(tags))); over = bytearray()
    for tag in sorted(tags):
        t, v = tags[tag]
        blob = struct.pack('<%d%s' % (len(v), 'H' if t == 3 else 'I'), *v)
        if len(blob) <= 4: out += struct.pack('<HHI', tag, t, len(v)) + blob.ljust(4, b'\0')
        else: out += struct.pack('<HHII', tag, t, len(v), ifd_end + len(over)); over += blob
    out += struct.pack('<I', 0) + over + b''.join(strips)
    if keep: out = out[:keep(offs)]
    open(d + '/' + name, 'wb').write(bytes(out))
def expect(name, v):
    v = np.asarray(v).astype(np.int64)
    c = v.shape[2] if v.ndim == 3 else 1
    with open(d + '/' + name + '.txt', 'w') as o:
        o.write('%d %d %d\n' % (v.shape[1], v.shape[0], c) + ' '.join(str(int(x)) for x in v.reshape(-1)))
def linear(v):
    f = np.isfinite(v); lo = v[f].min(); hi = v[f].max()
    q = np.floor((np.where(f, v, lo) - lo) * (255.0 / (hi - lo)) + 0.5)
    return np.where(f, np.clip(q, 0, 255), 0)
def few(top, shape):
    # at most 24 colours, so the true-colour rule keeps them exactly
    table = rng.integers(0, top + 1, (24, 3)); return table[rng.integers(0, 24, shape)]
)";

// Like Variant, except that a row calls expect() itself with values worked out by the stated rule,
// not by a decoder. The rows draw from one shared rng, so adding or moving a row can change the
// random pixels of the rows after it.
struct Kind {
    const char* file;
    const char* python;   // makes the file and its expected pixels
    // Several warnings are joined by '|' in the order they are raised, and Split takes them apart.
    const char* warning;  // the one warning, or nullptr; "@" stands for the file's path
    // cutkept.tif sets 8: its strips of 4 rows are whole up to row 7, which is all that the limit
    // keeps, so no missing-rows warning is due although the file is cut short.
    int16_t maxSide = IMAGE_MAX_SIZE;
};

// A reduction to 8 bits drops the low bits: 10-bit 1023 >> 2 is 255. cut.tif has 9-byte rows in
// strips of 4 and ends 9 * 2 + 5 bytes into its third strip, so 8 + 2 rows are whole, the broken
// row counts as missing, and 20 - 10 = 10 rows are reported. cut16.tif keeps 3 * 2 * 4 + 1 = 25
// bytes, four rows of 6 bytes and a spare one, so 2 of its 6 rows are missing.
const Kind KINDS_TABLE[] = {
    {"gray10.tif", "a = rng.integers(0, 1 << 10, (7, 13)); tif('gray10.tif', a, 10, 1); expect('gray10.tif', a >> 2)",
     "WARNING: 10-bit samples reduced to 8 bits"},
    {"gray12.tif",
     "a = rng.integers(0, 1 << 12, (9, 11)); tif('gray12.tif', a, 12, 1, rps=2, deflate=True); expect('gray12.tif', a "
     ">> 4)",
     "WARNING: 12-bit samples reduced to 8 bits"},
    {"gray14.tif", "a = rng.integers(0, 1 << 14, (5, 17)); tif('gray14.tif', a, 14, 1); expect('gray14.tif', a >> 6)",
     "WARNING: 14-bit samples reduced to 8 bits"},
    {"gray32.tif",
     "a = rng.integers(0, 1 << 32, (6, 5), dtype=np.uint64); tif('gray32.tif', a, 32, 1, rps=4); "
     "expect('gray32.tif', a >> 24)",
     "WARNING: 32-bit samples reduced to 8 bits"},
    // White is zero: the top bits inverted.
    {"white12.tif",
     "a = rng.integers(0, 1 << 12, (4, 6)); tif('white12.tif', a, 12, 0); expect('white12.tif', 255 - (a >> 4))",
     "WARNING: 12-bit samples reduced to 8 bits"},
    // Not-a-number and infinities 0, the finite values from their minimum to their maximum.
    {"float32.tif",
     "a = rng.normal(100, 30, (8, 9)).astype(np.float32); a[1, 2] = np.nan; a[3, 3] = np.inf; a[4, 0] = -np.inf; "
     "tif('float32.tif', a, 32, 1, fmt=3); expect('float32.tif', linear(a.astype(np.float64)))",
     nullptr},
    {"float64.tif",
     "a = rng.normal(-1e5, 1e4, (6, 7)); a[0, 0] = np.nan; tif('float64.tif', a, 64, 1, fmt=3, rps=2, "
     "deflate=True); expect('float64.tif', linear(a))",
     nullptr},
    {"rgbfloat.tif",
     "a = few(1000, (5, 6)) / 7.0; tif('rgbfloat.tif', a, 32, 2, fmt=3); "
     "expect('rgbfloat.tif', linear(a.astype(np.float32).astype(np.float64)))",
     nullptr},
    {"rgb4.tif", "a = few(15, (6, 7)); tif('rgb4.tif', a, 4, 2); expect('rgb4.tif', a * 17)", nullptr},
    // Low bytes of 255 would round every channel up: the high byte is kept.
    {"rgb16.tif", "a = few(255, (5, 8)); tif('rgb16.tif', a * 256 + 255, 16, 2, rps=2); expect('rgb16.tif', a)",
     "WARNING: 16-bit samples reduced to 8 bits"},
    {"rgb12.tif", "a = few(4095, (4, 5)); tif('rgb12.tif', a, 12, 2); expect('rgb12.tif', a >> 4)",
     "WARNING: 12-bit samples reduced to 8 bits"},
    // CMYK only libtiff's RGBA reading takes, by its own arithmetic.
    {"cmyk.tif",
     "t = rng.integers(0, 256, (20, 4)); a = t[rng.integers(0, 20, (6, 5))]; tif('cmyk.tif', a, 8, 5); "
     "k = 255 - a[:, :, 3:]; expect('cmyk.tif', k * (255 - a[:, :, :3]) // 255)",
     nullptr},
    // Strips past the end: the rows the file holds, black below them, one warning.
    {"cut.tif",
     "a = rng.integers(1, 256, (20, 9)); tif('cut.tif', a, 8, 1, rps=4, keep=lambda o: o[2] + 9 * 2 + 5); "
     "a[10:] = 0; expect('cut.tif', a)",
     "WARNING: @ ends early: 10 rows are missing"},
    {"cutzip.tif",
     "a = rng.integers(1, 256, (20, 9)); tif('cutzip.tif', a, 8, 1, rps=4, deflate=True, keep=lambda o: o[3] - 3); "
     "a[8:] = 0; expect('cutzip.tif', a)",
     "WARNING: @ ends early: 12 rows are missing"},
    {"cut16.tif",
     "a = rng.integers(0, 1 << 16, (6, 3)); tif('cut16.tif', a, 16, 1, keep=lambda o: o[0] + 3 * 2 * 4 + 1); "
     "a[4:] = 0; expect('cut16.tif', a >> 8)",
     "WARNING: 16-bit samples reduced to 8 bits|WARNING: @ ends early: 2 rows are missing"},
    // Rows cut away by the side limit are not missing rows.
    {"cutkept.tif",
     "a = rng.integers(1, 256, (20, 20)); tif('cutkept.tif', a, 8, 1, rps=4, keep=lambda o: o[2] + 1); "
     "expect('cutkept.tif', a[:8, :8])",
     "KERNEL ERROR (FBIO): Width exceeds 8 pixels, image will be truncated|KERNEL ERROR (FBIO): Height exceeds 8 "
     "pixels, image will be truncated",
     8},
};

// Turns a row's warning field into the lines to expect: "A|B @" with the path /x/f.tif gives "A"
// and "B /x/f.tif". Text without a bar gives one line.
std::vector<std::string> Split(const std::string& text, const std::string& path)
{
    std::vector<std::string> out;
    size_t from = 0;
    while (true) {
        const size_t bar = text.find('|', from);
        std::string one = text.substr(from, bar == std::string::npos ? std::string::npos : bar - from);
        if (const size_t at = one.find('@'); at != std::string::npos) one.replace(at, 1, path);
        out.push_back(one);
        if (bar == std::string::npos) return out;
        from = bar + 1;
    }
}

}  // namespace

TEST(TIFF, DepthsFloatsColourKindsAndCutStripsReadByTheirRule)
{
    // Pillow is not asked for here: tif() puts the bytes together itself, with numpy and Python's
    // own struct and zlib.
    if (std::system("/usr/bin/python3 -c 'import numpy' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "numpy for /usr/bin/python3 (Debian python3-numpy) is not installed";
    ScratchDir dir;
    std::string script = KINDS;
    for (const Kind& k : KINDS_TABLE) script += std::string(k.python) + "\n";
    ASSERT_EQ(RunPython(dir, script), "");
    for (const Kind& k : KINDS_TABLE) {
        std::ifstream in(dir.File(std::string(k.file) + ".txt"));
        int width = 0, height = 0, channels = 0;
        in >> width >> height >> channels;
        // A pixel's channels stand side by side, 1 for gray and 3 for displayed colours, so the 7
        // x 6 file rgb4.tif has 7 * 6 * 3 = 126 numbers.
        std::vector<int> want((size_t)width * height * channels);
        for (int& v : want) in >> v;
        // Catches a file that holds fewer numbers than its size calls for, which would leave zeros
        // in want and blame the reader.
        ASSERT_TRUE(in) << k.file;
        ReadSettings settings;
        settings.maxSide = k.maxSide;
        const ReaderRow* row = FindReader(k.file, settings);
        ASSERT_NE(row, nullptr) << k.file;
        const std::string path = dir.File(k.file);
        ReportCapture cap;
        HIMAGE h = ReadReported(*row, path.c_str(), settings);
        ASSERT_NE(h, 0) << k.file << ": " << (cap.boxes.empty() ? "" : cap.boxes[0].text);
        // The warning has to carry the path just as it was passed to the read. For cutzip.tif the
        // count is 12: the file lacks the last 3 bytes of its third deflated strip, and that whole
        // strip of 4 rows is given up with the two after it.
        EXPECT_EQ(cap.Lines(), k.warning ? Split(k.warning, path) : std::vector<std::string>{}) << k.file;
        IMAGE* im = ImageRecord(h);
        // Asserted, not just expected, because the loops below index both the image and want by
        // these sizes.
        ASSERT_EQ(im->width, width) << k.file;
        ASSERT_EQ(im->height, height) << k.file;
        int wrong = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Start of the pixel's channels: in a file 7 wide with 3 channels, x = 2, y = 1
                // gives (1 * 7 + 2) * 3 = 27.
                const int* w = want.data() + ((size_t)y * width + x) * channels;
                // A colour image stores a table index per pixel, so its colour is compared through
                // lut; gray compares the stored value itself. The colour files have at most 24
                // distinct colours, which fit the table without loss, so exact equality can be
                // asked where the photo above could not give it.
                const PALENTRY& c = im->lut[Px(h, x, y)];
                const std::vector<int> got =
                    channels == 1 ? std::vector<int>{Px(h, x, y)} : std::vector<int>{c.red, c.green, c.blue};
                if (got != std::vector<int>(w, w + channels) && wrong++ < 3)
                    ADD_FAILURE() << k.file << " at " << x << "," << y << ": " << got[0] << " not " << w[0];
            }
        DestroyImage(h);
        WriteSeed("tiff", k.file, ReadBytes(path));
    }
}

TEST(TIFF, RefusalsNameTheFileAndDamageIsSaidOnlyOfDamage)
{
    // A 4 x 4 8-bit gray file whose deflated strip, inside the file, does not
    // inflate: damage.
    if (std::system("/usr/bin/python3 -c 'import numpy' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "numpy for /usr/bin/python3 (Debian python3-numpy) is not installed";
    ScratchDir dir;
    std::string script = KINDS;
    // deflate='spoilt' makes tif() compress the strip and then overwrite its first byte with 0xff,
    // so offsets and lengths stay right and the inflating itself fails. half.tif is well formed,
    // with 16-bit samples marked as floating point.
    script +=
        "tif('bad.tif', rng.integers(0, 256, (4, 4)), 8, 1, deflate='spoilt')\n"
        "tif('half.tif', np.zeros((4, 4)), 16, 1, fmt=3)\n";
    ASSERT_EQ(RunPython(dir, script), "");
    const std::string bad = dir.File("bad.tif");
    {
        ReportCapture cap;
        EXPECT_EQ(LoadTIFF(bad.c_str()), 0);
        ASSERT_EQ(cap.Lines().size(), 1u);
        EXPECT_EQ(cap.Lines()[0].rfind("ERROR: Damaged TIFF file: ", 0), 0u) << cap.Lines()[0];
        EXPECT_EQ(cap.Lines()[0].find("ordwell.tif"), std::string::npos) << cap.Lines()[0];
    }
    {
        // 16-bit floats: neither a direct read nor libtiff's RGBA reading takes them.
        ReportCapture cap;
        EXPECT_EQ(LoadTIFF(dir.File("half.tif").c_str()), 0);
        ASSERT_EQ(cap.Lines().size(), 1u);
        // The opening differs from that of bad.tif, since this file is whole and damage must not
        // be claimed of it.
        EXPECT_EQ(cap.Lines()[0].rfind("ERROR: This kind of TIFF file cannot be read: ", 0), 0u) << cap.Lines()[0];
    }
}
