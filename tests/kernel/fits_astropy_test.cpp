// FITS as astronomers write it, made by astropy in the test run: each file is
// opened through the reader table by its name and compared, pixel by pixel,
// with the rule applied to the values astropy itself reads back.
#include "kernel/formats.h"
#include "tests/reported.h"
#include "kernel/fts.h"
#include "tests/kernel/capture.h"
#include "tests/kernel/pixels.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

bool HaveAstropy() { return std::system("/usr/bin/python3 -c 'import astropy.io.fits, numpy' >/dev/null 2>&1") == 0; }

// The rules as astropy's values give them: `shift` the 16-bit rule (the value
// modulo 2^16 shifted right by 8), `bytes` kept, `mapped` finite values
// min..max onto 0-255 with not-a-number 0.
const char* const PRELUDE = R"(import sys, warnings, numpy as np
from astropy.io import fits
warnings.simplefilter('ignore')
d = sys.argv[1]
rng = np.random.default_rng(7)
def cards(n):
    h = fits.Header()
    for k in range(n): h['HISTORY'] = 'card %d of a long header' % k
    return h
def shift(v): return (v.astype(np.int64) & 0xFFFF) >> 8
def bytes_(v): return v.astype(np.int64)
def mapped(v):
    v = np.asarray(v, dtype=np.float64); fin = np.isfinite(v); q = np.zeros(v.shape)
    lo, hi = v[fin].min(), v[fin].max()
    if hi > lo: q[fin] = np.floor((v[fin] - lo) * (255.0 / (hi - lo)) + 0.5)
    return np.clip(q, 0, 255).astype(np.int64)
def check(name, hdus, rule, records=None):
    hdus.writeto(d + '/' + name, overwrite=True)
    with fits.open(d + '/' + name) as f:
        if records is not None: assert len(f[0].header.tostring()) == 2880 * records, len(f[0].header.tostring())
        v = next(h for h in f if h.is_image and h.data is not None and h.data.ndim >= 2).data
        while v.ndim > 2: v = v[0]
        t = rule(v)
    with open(d + '/' + name + '.txt', 'w') as o:
        o.write('%d %d\n' % (t.shape[1], t.shape[0]))
        o.write(' '.join(str(int(x)) for x in t.reshape(-1)))
u16 = (np.arange(9 * 6, dtype=np.uint32).reshape(6, 9) * 1873 % 65536).astype(np.uint16)
f32 = (rng.normal(size=(6, 9)) * 1000).astype(np.float32); f32[2, 3] = np.nan
)";

struct Variant {
    const char* file;
    const char* python;  // a call of check(file, hdus, rule)
};

const Variant VARIANTS[] = {
    {"b8.fits", "fits.HDUList([fits.PrimaryHDU((np.arange(54).reshape(6, 9) * 37 % 256).astype(np.uint8))]), bytes_"},
    {"u16.fit", "fits.HDUList([fits.PrimaryHDU(u16)]), shift, 1"},
    {"s16-2rec.fits",
     "fits.HDUList([fits.PrimaryHDU((u16.astype(np.int32) - 30000).astype(np.int16), cards(40))]), shift, 2"},
    {"u16-5rec.fts", "fits.HDUList([fits.PrimaryHDU(u16, cards(170))]), shift, 5"},
    {"i32-scaled.fits",
     "fits.HDUList([fits.PrimaryHDU((np.arange(54).reshape(6, 9) * 99991 - 2000000).astype(np.int32))]), mapped"},
    {"f32-nan.fits", "fits.HDUList([fits.PrimaryHDU(f32)]), mapped"},
    {"f64.fits", "fits.HDUList([fits.PrimaryHDU(f32.astype(np.float64) * 1e-30 + 5e-28)]), mapped"},
    {"cube.fits", "fits.HDUList([fits.PrimaryHDU(np.stack([f32, -f32, f32 * 2]))]), mapped"},
    {"extension.fits",
     "fits.HDUList([fits.PrimaryHDU(), fits.BinTableHDU.from_columns([fits.Column(name='a', format='J', "
     "array=np.arange(3))]), fits.ImageHDU(u16)]), shift"},
    {"rice16.fits", "fits.HDUList([fits.PrimaryHDU(), fits.CompImageHDU(u16, compression_type='RICE_1')]), shift"},
    {"gzip32.fits",
     "fits.HDUList([fits.PrimaryHDU(), fits.CompImageHDU(f32, compression_type='GZIP_1', quantize_level=0)]), mapped"},
};

}  // namespace

TEST(FITS, AstropyFilesOfEveryKindReadAsTheRuleSays)
{
    if (!HaveAstropy()) GTEST_SKIP() << "astropy (Debian python3-astropy) is not installed";
    ScratchDir dir;
    std::string script = PRELUDE;
    for (const Variant& v : VARIANTS) script += std::string("check('") + v.file + "', " + v.python + ")\n";
    // A BSCALE / BZERO pair on 32-bit integers: the physical values are mapped.
    script +=
        "h = fits.PrimaryHDU((np.arange(54).reshape(6, 9) * 7 - 100).astype(np.int32))\n"
        "h.header['BSCALE'] = 0.5; h.header['BZERO'] = -100.0\n"
        "check('bscale.fits', fits.HDUList([h]), mapped)\n"
        "fits.HDUList([fits.PrimaryHDU(), fits.BinTableHDU.from_columns("
        "[fits.Column(name='a', format='E', array=np.arange(4.0))])]).writeto(d + '/table.fits')\n"
        // The first tile's gzip stream cut short by its descriptor (cfitsio would wait for its end forever).
        "b = bytearray(open(d + '/gzip32.fits', 'rb').read())\n"
        "with fits.open(d + '/gzip32.fits') as f: at = f[1]._data_offset\n"
        "b[at:at + 4] = (int.from_bytes(b[at:at + 4], 'big') // 2).to_bytes(4, 'big')\n"
        "open(d + '/cut-tile.fits', 'wb').write(bytes(b))\n"
        // A Rice block size of 0, which cfitsio divides by on reaching the HDU.
        "b = open(d + '/rice16.fits', 'rb').read()\n"
        "at = b.index(b\"ZNAME1  = 'BLOCKSIZE'\")\n"
        "v = b.index(b'ZVAL1   =', at)\n"
        "open(d + '/block0.fits', 'wb').write(b[:v] + b'ZVAL1   =                    0'.ljust(80) + b[v + 80:])\n"
        // A tile side stated twice, once 1 row and once 6: which cfitsio takes depends on its search.
        "t = b.index(b'ZTILE1  =')\n"
        "open(d + '/tile-twice.fits', 'wb').write(b[:t] + b'ZTILE2  =                    6'.ljust(80) + b[t + 80:])\n";
    std::ofstream(dir.File("make.py")) << script;
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + dir.File("make.py") + "' '" + dir.Path().string() + "'").c_str()), 0);

    std::vector<std::string> files;
    for (const Variant& v : VARIANTS) files.push_back(v.file);
    files.push_back("bscale.fits");
    for (const std::string& name : files) {
        std::ifstream in(dir.File(name + ".txt"));
        int w = 0, hgt = 0;
        in >> w >> hgt;
        ReadSettings settings;
        const ReaderRow* row = FindReader(name.c_str(), settings);
        ASSERT_NE(row, nullptr) << name;
        ReportCapture cap;
        HIMAGE h = ReadReported(*row, dir.File(name).c_str(), settings);
        ASSERT_NE(h, 0) << name << ": " << (cap.boxes.empty() ? "" : cap.boxes[0].text);
        EXPECT_TRUE(cap.boxes.empty()) << name << ": " << cap.boxes[0].text;
        EXPECT_EQ(ImageRecord(h)->width, w) << name;
        EXPECT_EQ(ImageRecord(h)->height, hgt) << name;
        int wrong = 0;
        for (int y = 0; y < hgt; ++y)
            for (int x = 0; x < w; ++x) {
                int want = -1;
                in >> want;
                if (Px(h, x, y) != want && wrong++ < 3)
                    ADD_FAILURE() << name << " at " << x << "," << y << ": " << (int)Px(h, x, y) << " not " << want;
            }
        DestroyImage(h);
        WriteSeed("fts", name, ReadBytes(dir.File(name)));
    }

    struct Refusal {
        const char* file;
        const char* line;
    } refusals[] = {
        {"table.fits", "ERROR: No image in this FITS file: it holds only tables or empty headers!"},
        {"cut-tile.fits", "ERROR: Damaged FITS file: a compressed tile is cut or larger than its size"},
        {"block0.fits", "ERROR: Damaged FITS file: unsound tile compression keywords"},
        {"tile-twice.fits", "ERROR: Damaged FITS file: unsound tile compression keywords"},
    };
    for (const Refusal& r : refusals) {
        ReportCapture cap;
        EXPECT_EQ(LoadFTS(dir.File(r.file).c_str(), 8), 0) << r.file;
        EXPECT_EQ(cap.Lines(), std::vector<std::string>{r.line}) << r.file;
    }
}

// Damaged files that once stopped cfitsio (a division by zero, a field
// overrun, reads outside the buffer, a stream waited on forever): each is
// now refused or read, within bounds and at once.
TEST(FITS, DamagedFilesTheFuzzerFoundAreRefusedCleanly)
{
    const std::filesystem::path seeds = std::filesystem::path(ORDWELL_SOURCE_DIR) / "fuzz" / "seeds" / "fts";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(seeds)) {
        Bytes bytes = ReadBytes(entry.path().string());
        ReportCapture quiet;
        DestroyImage(DecodeFTS(bytes.data(), bytes.size(), 8));
        ++files;
    }
    EXPECT_GE(files, 8);
}
