// text.cpp: fonts and text through FreeType with the DejaVu faces found by
// fontconfig: the face mapping of the classic font names, a glyph cache
// per face and pixel size, one-bit hinted glyphs (the classic faces were
// bitmap fonts: no anti-aliasing), metrics and DrawText.
//
// Sections:
//   Fonts
//   Output and metrics
//   DrawText
#include "platform/gdi/paint.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#ifndef __EMSCRIPTEN__
#include <fontconfig/fontconfig.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <strings.h>

// One rendered character. `coverage` holds width * rows bytes, top row first and without padding,
// from 0 (untouched) to 255 (fully covered). `left` and `top` place that box against the pen and
// the baseline, with `top` counted upwards. `loaded` is also set when loading fails, so such a
// glyph stays empty and is not tried again.
struct Glyph {
    bool loaded = false;
    int left = 0, top = 0, width = 0, rows = 0, advance = 0;
    std::vector<uint8_t> coverage;
};

// One font file at one size, with its metrics in whole pixels. `faces` owns these, while a Font
// keeps a plain pointer to the one it resolved to. A null `face` means no file could be opened,
// and the metrics are then estimates.
struct FontFace {
    FT_Face face = nullptr;
    int pixelSize = 0;
    int ascent = 0, descent = 0;
    int avgWidth = 0, maxWidth = 0;
    bool bold = false, italic = false, fixed = false;
    std::string family;
    Glyph glyphs[256];
    std::map<uint32_t, Glyph> more;  // beyond Latin-1
};

namespace {

// Started by the first OpenFace. Once `libraryFailed` is set, later calls skip the start and go
// straight to the estimated metrics.
FT_Library library = nullptr;
bool libraryFailed = false;
std::map<std::string, std::unique_ptr<FontFace>> faces;  // key: path + size
// Keyed by point size and face name, as in "8:Helv". The Font pointers are borrowed, so clearing
// the map frees no font.
std::map<std::string, Font*> dialogFonts;

// The classic font names mapped to the DejaVu families.
std::string MapFamily(const char* name, BYTE pitchAndFamily)
{
    // A null name counts as empty, and an empty name is the case where the pitch and family bits
    // decide.
    std::string n = name ? name : "";
    auto has = [&](const char* s) { return strcasestr(n.c_str(), s) != nullptr; };
    // The fixed-pitch test comes first, and matches anywhere in the name without regard to case,
    // so "Courier New" is caught too.
    if (has("courier") || has("terminal") || has("fixedsys") || has("mono") ||
        (n.empty() && ((pitchAndFamily & 3) == FIXED_PITCH || (pitchAndFamily & 0xF0) == FF_MODERN)))
        return "DejaVu Sans Mono";
    // "MS Sans Serif" contains "serif" and so enters this branch. The inner test for "sans" lets
    // it fall through to the sans family.
    if (has("times") || has("roman") || has("serif") || has("georgia") ||
        (n.empty() && (pitchAndFamily & 0xF0) == FF_ROMAN))
        if (!has("sans")) return "DejaVu Serif";
    return "DejaVu Sans";  // "MS Sans Serif", "Arial", "Helv", "System" and the rest
}

// Maps a family with its style marks, such as "DejaVu Sans:b:i", to a path. An empty path is
// stored as well, so a failed search is not repeated.
std::map<std::string, std::string> fileCache;

// The files of Debian's fonts-dejavu-core package, for when fontconfig
// answers another family (a stale cache once gave "Nimbus Sans" for
// "DejaVu Sans", and every dialog's layout changed with it).
std::string DebianDejaVuFile(const std::string& family, bool bold, bool italic)
{
    std::string base = family == "DejaVu Sans Mono" ? "DejaVuSansMono"
                       : family == "DejaVu Serif"   ? "DejaVuSerif"
                                                    : "DejaVuSans";
    // The serif files are named with "Italic" and the sans and mono ones with "Oblique": bold
    // italic serif becomes "DejaVuSerif-BoldItalic.ttf", the same style in sans
    // "DejaVuSans-BoldOblique.ttf".
    const char* slant = base == "DejaVuSerif" ? "Italic" : "Oblique";
    std::string style = bold && italic ? std::string("-Bold") + slant
                        : bold         ? "-Bold"
                        : italic       ? std::string("-") + slant
                                       : "";
    std::string path = "/usr/share/fonts/truetype/dejavu/" + base + style + ".ttf";
    FILE* f = std::fopen(path.c_str(), "rb");  // a fixed system path, never a user's
    if (!f) return "";
    std::fclose(f);
    return path;
}

// Looks in the cache, then asks fontconfig, and turns to the fixed Debian path if the answer is
// another family or there is none. An empty result means no file was found, which OpenFace
// handles.
std::string FindFile(const std::string& family, bool bold, bool italic)
{
    auto& cache = fileCache;
    std::string key = family + (bold ? ":b" : "") + (italic ? ":i" : "");
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    std::string path;
#ifndef __EMSCRIPTEN__  // the browser edition has the faces at Debian's paths and no fontconfig
    if (FcInit()) {
        FcPattern* pat = FcPatternCreate();
        FcPatternAddString(pat, FC_FAMILY, (const FcChar8*)family.c_str());
        FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_OBLIQUE : FC_SLANT_ROMAN);
        // Both substitutions have to run before FcFontMatch, which expects a pattern with the
        // configuration's rules and the defaults filled in.
        FcConfigSubstitute(nullptr, pat, FcMatchPattern);
        FcDefaultSubstitute(pat);
        FcResult result;
        FcPattern* match = FcFontMatch(nullptr, pat, &result);
        FcChar8* file = nullptr;
        FcChar8* got = nullptr;
        // `file` points into `match`, so the path is copied into a std::string before the pattern
        // is destroyed.
        if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) path = (const char*)file;
        // Fontconfig answers with the nearest font it has, not with a failure, so the family name
        // must be compared to notice a substitute.
        bool other = match && FcPatternGetString(match, FC_FAMILY, 0, &got) == FcResultMatch && got &&
                     strcasecmp((const char*)got, family.c_str()) != 0;
        if (other) {
            std::string own = DebianDejaVuFile(family, bold, italic);
            static bool told = false;
            // If the Debian file is missing too, `path` keeps fontconfig's substitute: text still
            // shows, with other widths, and the message is printed once per run.
            if (!own.empty()) {
                path = own;
            } else if (!told) {
                told = true;
                std::fprintf(stderr, "ordwell: fontconfig gives \"%s\" for \"%s\"; the layout will differ\n",
                             (const char*)got, family.c_str());
            }
        }
        // `got` is also memory of `match`, so the pattern can go only after the message above has
        // used it.
        if (match) FcPatternDestroy(match);
        FcPatternDestroy(pat);
    }
#endif
    if (path.empty()) path = DebianDejaVuFile(family, bold, italic);
    cache[key] = path;
    return path;
}

// Renders one character into `gl`. The advance is in whole pixels, so measuring and drawing add up
// the same numbers.
void LoadGlyph(FontFace* f, Glyph& gl, uint32_t ch)
{
    gl.loaded = true;
    // Without a font file the glyph has no pixels but still takes room. OpenFace must have set
    // `avgWidth` before the first glyph is asked for.
    if (!f->face) {
        gl.advance = f->avgWidth;
        return;
    }
    // Control characters below 32 take the shape and width of a blank.
    uint32_t code = ch < 32 ? ' ' : ch;  // Latin-1 is the first page of Unicode
    FT_UInt index = FT_Get_Char_Index(f->face, code);
    // On failure the glyph keeps its zero sizes, so it draws nothing and does not move the pen.
    if (FT_Load_Glyph(f->face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) return;
    FT_GlyphSlot slot = f->face->glyph;
    gl.left = slot->bitmap_left;
    gl.top = slot->bitmap_top;
    gl.width = (int)slot->bitmap.width;
    gl.rows = (int)slot->bitmap.rows;
    // The advance is in 64ths of a pixel, and adding 32 rounds to the nearest: 416 (6.5 pixels)
    // gives 448 >> 6 = 7.
    gl.advance = (int)((slot->advance.x + 32) >> 6);
    gl.coverage.resize((size_t)gl.width * gl.rows);
    bool mono = slot->bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
    for (int y = 0; y < gl.rows; ++y) {
        // `pitch` is the distance in bytes between rows and may differ from the width, above all
        // in one-bit bitmaps, which pack eight pixels to a byte.
        const uint8_t* row = slot->bitmap.buffer + (ptrdiff_t)y * slot->bitmap.pitch;
        // In a one-bit row the leftmost pixel is the highest bit: x = 10 reads byte 1 and shifts
        // it right by 5. The bit is widened to 0 or 255, so RenderText needs a single kind of
        // coverage.
        for (int x = 0; x < gl.width; ++x)
            gl.coverage[(size_t)y * gl.width + x] = mono ? ((row[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0) : row[x];
    }
}

const Glyph& GetGlyph(FontFace* f, uint32_t ch)
{
    // Both stores keep their elements in place, so the returned reference stays valid while
    // further glyphs are added. Indexing the map creates the empty entry that LoadGlyph then
    // fills.
    Glyph& gl = ch < 256 ? f->glyphs[ch] : f->more[ch];
    if (!gl.loaded) LoadGlyph(f, gl, ch);
    return gl;
}

// The next character of a text: a valid UTF-8 sequence (file names on this
// system are UTF-8) or else one byte read as Latin-1, so names written in
// that character set still show. `i` moves past what was read.
uint32_t NextChar(const char* text, int count, int& i)
{
    auto b = [&](int k) { return (uint8_t)text[k]; };
    uint8_t c = b(i);
    // C0, C1 and F5 upwards never begin a valid sequence and get length 1, as do stray
    // continuation bytes. They are then read as Latin-1.
    int len = c >= 0xF0 && c < 0xF5 ? 4 : c >= 0xE0 && c < 0xF0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 1;
    if (c < 0x80 || len == 1 || i + len > count) return b(i++);
    // Keeps the payload bits of the lead byte. For C3 A9 the mask is 0x1F, which leaves 3, and 3
    // << 6 | 0x29 gives 0xE9, the Latin-1 "é".
    uint32_t cp = c & (0xFF >> (len + 1));
    for (int k = 1; k < len; ++k) {
        // `i` has not moved yet, so a broken sequence uses up just its first byte, and the next
        // call starts at the byte after it.
        if ((b(i + k) & 0xC0) != 0x80) return b(i++);
        cp = cp << 6 | (b(i + k) & 0x3F);
    }
    // Rejects values written in more bytes than they need, values beyond Unicode's end, and the
    // surrogate range. Two-byte forms need no length test, because C2 is the lowest lead byte
    // accepted.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp < 0xE000))
        return b(i++);
    i += len;
    return cp;
}

// The classic sans faces ("MS Sans Serif", "Arial", "Helv") set narrower than
// DejaVu Sans at the same em: the layouts were made for them, so a character
// height asked of one of them gets DejaVu Sans at 10/11 of that em. "MS Sans
// Serif" 8 (11 pixels) then comes out at 10 pixels: an average width of 6 and a
// cell of 13, the dialog units the templates were drawn in. A positive height
// (the cell) already matches, since the two faces' cells are alike; the System
// font keeps its em, as its bold face is the width the classic one had.
double ClassicScale(const char* name, const std::string& family)
{
    if (family != "DejaVu Sans" || !name) return 1.0;
    std::string n = name;
    auto has = [&](const char* s) { return strcasestr(n.c_str(), s) != nullptr; };
    if (has("dejavu") || has("system")) return 1.0;
    return 10.0 / 11.0;
}

// Returns the shared face for a file, size and style, making it on first use. A negative
// `lfHeight` is the em, a positive one the whole cell, and zero stands for an em of 12 pixels.
// `scale` affects only the em form. The result is never null, even without a font file.
FontFace* OpenFace(const std::string& family, bool bold, bool italic, int lfHeight, double scale = 1.0)
{
    if (!library && !libraryFailed) {
        if (FT_Init_FreeType(&library) != 0) {
            libraryFailed = true;
            library = nullptr;
        }
    }
    std::string path = FindFile(family, bold, italic);
    int requested = lfHeight == 0 ? -12 : lfHeight;
    // The em in 26.6 pixels: fractional sizes keep the scaled faces' metrics.
    long em64 = requested < 0 ? std::lround(-requested * scale * 64) : 0;
    // The scaled em belongs in the key because one requested height can give two sizes: -11 is 640
    // (10 pixels) for "Arial" but 704 (11 pixels) for "System". For positive heights the em is
    // still 0 here, and the requested height tells them apart.
    std::string key =
        path + "#" + std::to_string(requested) + "@" + std::to_string(em64) + (bold ? "b" : "") + (italic ? "i" : "");
    auto it = faces.find(key);
    if (it != faces.end()) return it->second.get();
    auto f = std::make_unique<FontFace>();
    f->bold = bold;
    f->italic = italic;
    f->family = family;
    f->fixed = family == "DejaVu Sans Mono";
    if (library && !path.empty() && FT_New_Face(library, path.c_str(), 0, &f->face) == 0) {
        if (requested > 0) {
            // A positive height is the cell (ascent + descent); find the em that gives it.
            double cell = (double)(f->face->ascender - f->face->descender) / f->face->units_per_EM;
            // Rounds to a whole pixel and allows no less than one. With a cell of 1.25 ems, a
            // requested 20 gives an em of 16 pixels, stored as 1024.
            em64 = 64L * std::max(1L, std::lround(requested / cell));
        }
        // Keeps the em between 1 and 400 pixels, whatever height was asked for.
        em64 = std::clamp(em64, 64L, 400L * 64);
        // At 72 dots per inch a point is one pixel, so the em can be passed as it is. The width of
        // 0 means the same as the height.
        FT_Set_Char_Size(f->face, 0, (FT_F26Dot6)em64, 72, 72);
        f->pixelSize = (int)((em64 + 32) >> 6);
        // Ascent and descent round up so that the cell does not cut off glyph edges. FreeType
        // gives the descender as a negative number, hence the sign change.
        f->ascent = (int)((f->face->size->metrics.ascender + 63) >> 6);
        f->descent = (int)((-f->face->size->metrics.descender + 63) >> 6);
    } else {
        // No font file: text measures as boxes of a plausible size and draws nothing.
        static bool told = false;
        if (!told) {
            told = true;
            std::fprintf(stderr, "ordwell: no font found for \"%s\" (install fonts-dejavu-core); text will not show\n",
                         family.c_str());
        }
        f->face = nullptr;
        f->pixelSize = requested < 0 ? -requested : requested;
        // An estimate in the proportions of a usual face: 12 pixels give an ascent of 10 and a
        // descent of 4.
        f->ascent = f->pixelSize * 4 / 5 + 1;
        f->descent = f->pixelSize / 4 + 1;
    }
    const char* sample = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    int total = 0, maxw = 0;
    // Has to come before the sample loop, because without a file LoadGlyph takes each advance from
    // `avgWidth`.
    if (!f->face) f->avgWidth = std::max(1, f->pixelSize / 2);
    // The average runs over the 52 letters, as dialog units are reckoned. Measuring them also
    // leaves them rendered in the cache.
    for (const char* p = sample; *p; ++p) {
        int a = GetGlyph(f.get(), (unsigned char)*p).advance;
        total += a;
        maxw = std::max(maxw, a);
    }
    f->avgWidth = (total + 26) / 52;
    f->maxWidth = maxw;
    // The plain pointer is taken before the move empties `f`. The FontFace itself stays at the
    // same address.
    FontFace* raw = f.get();
    faces[key] = std::move(f);
    return raw;
}

// Finds the face on first use and keeps it in the Font, so later changes to `log` would not be
// noticed. Null comes back only for a null font.
FontFace* Resolve(Font* font)
{
    if (!font) return nullptr;
    if (!font->face) {
        const LOGFONT& lf = font->log;
        std::string family = MapFamily(lf.lfFaceName, lf.lfPitchAndFamily);
        // There are just two weights: semibold and heavier use the bold file, the rest the regular
        // one.
        font->face = OpenFace(family, lf.lfWeight >= FW_SEMIBOLD, lf.lfItalic != 0, lf.lfHeight,
                              ClassicScale(lf.lfFaceName, family));
    }
    return font->face;
}

FontFace* DCFace(DC* dc) { return Resolve(dc->font); }

// Adds up the same advances that move the pen in RenderText, so the measured width is the drawn
// one. `count` is in bytes, not characters, and NextChar moves `i`, which is why the loop has no
// step.
int TextWidth(FontFace* f, const char* text, int count)
{
    int w = 0;
    for (int i = 0; i < count;) w += GetGlyph(f, NextChar(text, count, i)).advance;
    return w;
}

// Mixes each colour channel by coverage, rounding to the nearest: 0 under 255 at a = 128 gives
// (32640 + 127) / 255 = 128.
inline uint32_t Blend(uint32_t dst, uint32_t src, unsigned a)
{
    if (a >= 255) return src;
    unsigned r = ((dst >> 16) & 255) * (255 - a) + ((src >> 16) & 255) * a;
    unsigned gch = ((dst >> 8) & 255) * (255 - a) + ((src >> 8) & 255) * a;
    unsigned b = (dst & 255) * (255 - a) + (src & 255) * a;
    return ((r + 127) / 255) << 16 | ((gch + 127) / 255) << 8 | ((b + 127) / 255);
}

// Draws glyphs with their top-left cell corner at surface (x, y), clipped to
// the DC and to `limit` when given.
void RenderText(DC* dc, FontFace* f, int x, int y, const char* text, int count, uint32_t color, const RECT* limit,
                int underlineFrom = -1, int underlineTo = -1)
{
    Surface s = dc->surface();
    if (!s.bits || !f) return;
    int baseline = y + f->ascent;
    int pen = x;
    for (int i = 0; i < count;) {
        // `underlineFrom` is a byte index, so the position has to be noted before NextChar moves
        // `i`.
        int at = i;
        const Glyph& gl = GetGlyph(f, NextChar(text, count, i));
        int gx = pen + gl.left, gy = baseline - gl.top;
        RECT box{gx, gy, gx + gl.width, gy + gl.rows};
        if (at == underlineFrom) {
            // The underline sits a third of the descent below the baseline, and at least one
            // pixel.
            int uy = baseline + std::max(1, f->descent / 3);
            int ux1 = pen + std::max(1, gl.advance - (underlineTo > at ? 0 : 1));
            RECT u{pen, uy, ux1, uy + 1};
            if (limit) u = RectIntersect(u, *limit);
            FillSurfaceRect(dc, s, u, color, R2_COPYPEN);
        }
        if (gl.width > 0)
            for (const RECT& c0 : dc->clip.rects) {
                // Cutting to the surface as well as to the clip keeps the pixel addresses below
                // inside the bitmap when text starts left of it or above it.
                RECT c = RectIntersect(RectIntersect(c0, box), RECT{0, 0, s.width, s.height});
                if (limit) c = RectIntersect(c, *limit);
                if (RectEmpty(c)) continue;
                for (int yy = c.top; yy < c.bottom; ++yy) {
                    // Rows and columns count from the unclipped box, so a glyph cut at the left or
                    // top still shows its right part.
                    const uint8_t* cov = &gl.coverage[(size_t)(yy - gy) * gl.width];
                    uint32_t* out = s.bits + (size_t)yy * s.stride;
                    for (int xx = c.left; xx < c.right; ++xx) {
                        unsigned a = cov[xx - gx];
                        if (a) out[xx] = Blend(out[xx], color, a);
                    }
                }
                if (dc->kind != DC::MemoryDC) MarkDirty(c);
            }
        // The pen moves even when nothing was drawn, as for blanks and clipped glyphs.
        pen += gl.advance;
    }
}

}  // namespace

// ---- Fonts
Font* StockFont(int index)
{
    // Each call makes a new Font and hands it to the caller. Negative heights ask for the em:
    // "System" keeps its 12 pixels, while ClassicScale brings "MS Sans Serif" from 11 to 10.
    auto* f = new Font;
    LOGFONT& lf = f->log;
    switch (index) {
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT:
        lf.lfHeight = -12;
        lf.lfWeight = FW_BOLD;
        std::strcpy(lf.lfFaceName, "System");
        break;
    case ANSI_VAR_FONT:
        lf.lfHeight = -11;  // "MS Sans Serif" 8 points
        lf.lfWeight = FW_NORMAL;
        std::strcpy(lf.lfFaceName, "MS Sans Serif");
        break;
    default:  // the fixed fonts
        lf.lfHeight = -11;
        lf.lfWeight = FW_NORMAL;
        lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
        std::strcpy(lf.lfFaceName, "Courier");
        break;
    }
    return f;
}

void TextShutdown(void)
{
    // FontFace does not release its FreeType face itself, so this must happen before the map is
    // cleared, and before the library goes, since that destroys any faces still open.
    for (auto& kv : faces)
        if (kv.second->face) FT_Done_Face(kv.second->face);
    faces.clear();
    dialogFonts.clear();
    fileCache.clear();
    if (library) FT_Done_FreeType(library);
    library = nullptr;
#ifndef __EMSCRIPTEN__
    FcFini();
#endif
}

HFONT CreateFontIndirect(const LOGFONT* lf)
{
    if (!lf || !GetStockObject(SYSTEM_FONT)) return nullptr;
    // No font file is looked for here. Resolve does that when the font is first measured or drawn.
    auto* f = new Font;
    f->log = *lf;
    // Ends the name inside its array even if the caller filled it completely, as the name searches
    // rely on that.
    f->log.lfFaceName[LF_FACESIZE - 1] = 0;
    TrackObject(f);  // known to DeleteObject and the checks like every object
    return (HFONT)f;
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                 BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality, BYTE pitchAndFamily,
                 LPCSTR face)
{
    LOGFONT lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    lf.lfUnderline = underline;
    lf.lfStrikeOut = strikeOut;
    lf.lfCharSet = charSet;
    lf.lfOutPrecision = outPrecision;
    lf.lfClipPrecision = clipPrecision;
    lf.lfQuality = quality;
    lf.lfPitchAndFamily = pitchAndFamily;
    // Copies at most LF_FACESIZE - 1 characters into the zeroed struct, so the terminator stays.
    // With a null face the name is empty and the pitch and family choose the font.
    if (face) std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

HFONT PlatformDialogFont(int pointSize, LPCSTR faceName)
{
    std::string key = std::to_string(pointSize) + ":" + (faceName ? faceName : "");
    auto it = dialogFonts.find(key);
    if (it != dialogFonts.end()) return (HFONT)it->second;
    HFONT h;
    if (pointSize <= 0) {
        h = (HFONT)GetStockObject(SYSTEM_FONT);
    } else {
        // Turns points into pixels at 96 per inch, rounded to the nearest: 8 points give (768 +
        // 36) / 72 = 11.
        int px = (pointSize * 96 + 36) / 72;
        h = CreateFont(-px, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, VARIABLE_PITCH | FF_SWISS, faceName);
        if (GdiObject* o = O(h)) o->stock = true;  // shared by every dialog; never deleted
    }
    dialogFonts[key] = (Font*)h;
    return h;
}

// ---- Output and metrics
BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count, const int*)
{
    DC* dc = D(hdc);
    if (!dc) return FALSE;
    FontFace* f = DCFace(dc);
    if (!f) return FALSE;
    // A null text draws no glyphs, but a given rectangle is still filled, so the call can serve to
    // paint a plain area.
    if (!text) count = 0;
    int n = (int)count;
    int w = TextWidth(f, text, n), h = f->ascent + f->descent;
    // With TA_UPDATECP the text starts at the current position, and `x` and `y` are ignored.
    bool update = (dc->textAlign & TA_UPDATECP) != 0;
    POINT p = update ? ToSurface(dc, dc->pos.x, dc->pos.y) : ToSurface(dc, x, y);
    // The flags share bits (TA_CENTER contains TA_RIGHT, TA_BASELINE contains TA_BOTTOM), so each
    // group is masked out and compared as a whole.
    UINT ha = dc->textAlign & (TA_LEFT | TA_RIGHT | TA_CENTER);
    UINT va = dc->textAlign & (TA_TOP | TA_BOTTOM | TA_BASELINE);
    int left = p.x;
    if (ha == TA_CENTER)
        left -= w / 2;
    else if (ha == TA_RIGHT)
        left -= w;
    int top = p.y;
    if (va == TA_BASELINE)
        top -= f->ascent;
    else if (va == TA_BOTTOM)
        top -= h;
    Surface s = dc->surface();
    RECT limitRect{};
    const RECT* limit = nullptr;
    if (rect) {
        limitRect = ToSurfaceRect(dc, rect->left, rect->top, rect->right, rect->bottom);
        if (options & ETO_OPAQUE) FillSurfaceRect(dc, s, limitRect, ColorToPixel(dc->bkColor, dc->palette), R2_COPYPEN);
        if (options & ETO_CLIPPED) limit = &limitRect;
    }
    // The text's own cell is filled unless the opaque rectangle has already been painted. Both
    // fills come before the glyphs, which would otherwise be covered.
    if (dc->bkMode == OPAQUE && !(rect && (options & ETO_OPAQUE))) {
        RECT cell{left, top, left + w, top + h};
        if (limit) cell = RectIntersect(cell, *limit);
        FillSurfaceRect(dc, s, cell, ColorToPixel(dc->bkColor, dc->palette), R2_COPYPEN);
    }
    RenderText(dc, f, left, top, text, n, ColorToPixel(dc->textColor, dc->palette), limit);
    if (update) {
        // The current position moves past the text as drawn (left alignment).
        if (ha == TA_LEFT)
            dc->pos.x += w;
        else if (ha == TA_RIGHT)
            dc->pos.x -= w;
    }
    return TRUE;
}

BOOL TextOut(HDC hdc, int x, int y, LPCSTR text, int count)
{
    if (count < 0) count = text ? (int)std::strlen(text) : 0;
    return ExtTextOut(hdc, x, y, 0, nullptr, text, (UINT)count, nullptr);
}

BOOL GetTextExtentPoint(HDC hdc, LPCSTR text, int count, SIZE* size)
{
    DC* dc = D(hdc);
    if (!dc || !size) return FALSE;
    FontFace* f = DCFace(dc);
    if (!f) return FALSE;
    if (count < 0) count = text ? (int)std::strlen(text) : 0;
    // A null text measures as zero wide but still gets the line height.
    size->cx = text ? TextWidth(f, text, count) : 0;
    size->cy = f->ascent + f->descent;
    return TRUE;
}

DWORD GetTextExtent(HDC hdc, LPCSTR text, int count)
{
    SIZE s{0, 0};
    GetTextExtentPoint(hdc, text, count, &s);
    // Width goes in the low word and height in the high one. If measuring fails, both are 0.
    return (DWORD)MAKELONG(s.cx, s.cy);
}

// Underline and strikeout come from the LOGFONT, since the shared face does not know them. The
// other values describe the face in use, so a requested weight of 600 is reported as FW_BOLD.
static void FillMetrics(FontFace* f, const LOGFONT& lf, TEXTMETRIC* tm)
{
    *tm = TEXTMETRIC{};
    tm->tmAscent = f->ascent;
    tm->tmDescent = f->descent;
    tm->tmHeight = f->ascent + f->descent;
    // The part of the cell beyond the em: a cell of 13 with an em of 10 gives 3.
    tm->tmInternalLeading = std::max(0, tm->tmHeight - f->pixelSize);
    tm->tmExternalLeading = 0;
    tm->tmAveCharWidth = f->avgWidth;
    tm->tmMaxCharWidth = f->maxWidth;
    tm->tmWeight = f->bold ? FW_BOLD : FW_NORMAL;
    tm->tmItalic = f->italic;
    tm->tmUnderlined = lf.lfUnderline;
    tm->tmStruckOut = lf.lfStrikeOut;
    tm->tmFirstChar = 32;
    tm->tmLastChar = 255;
    tm->tmDefaultChar = '?';
    tm->tmBreakChar = ' ';
    // The low bit set means variable pitch, as callers test it.
    tm->tmPitchAndFamily = (BYTE)((f->fixed ? 0 : 1) | (f->fixed ? FF_MODERN : FF_SWISS));
    tm->tmCharSet = ANSI_CHARSET;
    tm->tmDigitizedAspectX = 96;
    tm->tmDigitizedAspectY = 96;
}

BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* tm)
{
    DC* dc = D(hdc);
    if (!dc || !tm) return FALSE;
    FontFace* f = DCFace(dc);
    if (!f) return FALSE;
    FillMetrics(f, dc->font->log, tm);
    return TRUE;
}

// Gives the name the font was created with, not the DejaVu family drawn for it. With a null buffer
// the result counts the terminator; after a copy it does not.
int GetTextFace(HDC hdc, int size, LPSTR face)
{
    DC* dc = D(hdc);
    if (!dc || !dc->font) return 0;
    const char* name = dc->font->log.lfFaceName;
    if (!face) return (int)std::strlen(name) + 1;
    if (size <= 0) return 0;
    std::strncpy(face, name, size - 1);
    face[size - 1] = 0;
    return (int)std::strlen(face);
}

LONG GetDialogBaseUnits(void)
{
    Font* f = (Font*)GetStockObject(SYSTEM_FONT);
    FontFace* face = Resolve(f);
    // Used if the system font cannot be had: 8 wide and 16 high.
    if (!face) return MAKELONG(8, 16);
    return MAKELONG(face->avgWidth, face->ascent + face->descent);
}

// ---- DrawText
namespace {

struct Line {
    std::string text;   // prefix marks removed
    int mnemonic = -1;  // index of the underlined character
};

// "&&" becomes one "&", and a single "&" is dropped and marks the next character: "Save &As" gives
// "Save As" with mnemonic 5. If there are several marks the last one counts, and one at the very
// end marks nothing.
Line StripPrefix(const std::string& s, bool noPrefix)
{
    Line l;
    for (size_t i = 0; i < s.size(); ++i) {
        if (!noPrefix && s[i] == '&') {
            if (i + 1 < s.size() && s[i + 1] == '&') {
                l.text += '&';
                ++i;
                continue;
            }
            if (i + 1 < s.size()) l.mnemonic = (int)l.text.size();
            continue;
        }
        l.text += s[i];
    }
    return l;
}

}  // namespace

// Works in three steps: split the text into lines, measure them, then either report the size or
// draw. The result is the height of the lines together, including any that the rectangle cuts off.
int DrawText(HDC hdc, LPCSTR text, int count, RECT* rect, UINT format)
{
    DC* dc = D(hdc);
    if (!dc || !text || !rect) return 0;
    FontFace* f = DCFace(dc);
    if (!f) return 0;
    std::string all(text, count < 0 ? std::strlen(text) : (size_t)count);
    // A tab becomes eight blanks wherever it stands, not a jump to the next tab stop.
    if (format & DT_EXPANDTABS) {
        std::string t;
        for (char c : all) {
            if (c == '\t')
                t += "        ";
            else
                t += c;
        }
        all = t;
    }
    bool noPrefix = (format & DT_NOPREFIX) != 0;
    int width = rect->right - rect->left;
    int lineH = f->ascent + f->descent;
    // Split into lines: at newlines unless single-line; at blanks when word-breaking.
    std::vector<Line> lines;
    std::vector<std::string> paragraphs;
    if (format & DT_SINGLELINE) {
        std::string one;
        for (char c : all)
            if (c != '\n' && c != '\r') one += c;
        paragraphs.push_back(one);
    } else {
        std::string cur;
        for (char c : all) {
            // Dropping the carriage return makes "\r\n" a single break.
            if (c == '\r') continue;
            if (c == '\n') {
                paragraphs.push_back(cur);
                cur.clear();
            } else {
                cur += c;
            }
        }
        // Pushed even when empty, so a newline at the end of the text adds an empty line to the
        // height.
        paragraphs.push_back(cur);
    }
    for (const std::string& para : paragraphs) {
        if (!(format & DT_WORDBREAK) || (format & DT_SINGLELINE)) {
            lines.push_back(StripPrefix(para, noPrefix));
            continue;
        }
        std::string cur;
        size_t i = 0;
        // The loop below never runs for an empty paragraph, so its blank line has to be added
        // here.
        if (para.empty()) lines.push_back(Line{});
        while (i < para.size()) {
            size_t j = para.find(' ', i);
            if (j == std::string::npos) j = para.size();
            std::string word = para.substr(i, j - i);
            std::string trial = cur.empty() ? word : cur + " " + word;
            // `cur` keeps its "&" marks, and only a stripped copy is measured, since the marks
            // take no room. Stripping `cur` itself would lose the mnemonic before the line is
            // finished.
            Line t = StripPrefix(trial, noPrefix);
            // A line always takes at least one word, so a word wider than the rectangle stands on
            // its own line and is not split.
            if (!cur.empty() && TextWidth(f, t.text.data(), (int)t.text.size()) > width) {
                lines.push_back(StripPrefix(cur, noPrefix));
                cur = word;
            } else {
                cur = trial;
            }
            i = j + 1;
            if (j == para.size()) break;
        }
        if (!cur.empty()) lines.push_back(StripPrefix(cur, noPrefix));
    }
    int total = (int)lines.size() * lineH;
    int maxW = 0;
    for (const Line& l : lines) maxW = std::max(maxW, TextWidth(f, l.text.data(), (int)l.text.size()));
    // Only the right and bottom edges change, and nothing is drawn. With a word too wide to break,
    // the right edge can move outwards.
    if (format & DT_CALCRECT) {
        rect->right = rect->left + maxW;
        rect->bottom = rect->top + total;
        return total;
    }
    int y = rect->top;
    // Vertical placement applies to single-line text only; otherwise the lines start at the top. A
    // line of 13 in a height of 23 starts 5 down.
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            y = rect->top + (rect->bottom - rect->top - lineH) / 2;
        else if (format & DT_BOTTOM)
            y = rect->bottom - lineH;
    }
    RECT limitLogical = *rect;
    RECT limit = ToSurfaceRect(dc, limitLogical.left, limitLogical.top, limitLogical.right, limitLogical.bottom);
    Surface s = dc->surface();
    uint32_t color = ColorToPixel(dc->textColor, dc->palette);
    for (const Line& l : lines) {
        int w = TextWidth(f, l.text.data(), (int)l.text.size());
        int x = rect->left;
        if (format & DT_CENTER)
            x = rect->left + (width - w) / 2;
        else if (format & DT_RIGHT)
            x = rect->right - w;
        // The line is aligned in logical coordinates and then converted, while its width, height
        // and glyphs are in surface pixels.
        POINT p = ToSurface(dc, x, y);
        if (dc->bkMode == OPAQUE) {
            RECT cell{p.x, p.y, p.x + w, p.y + lineH};
            if (!(format & DT_NOCLIP)) cell = RectIntersect(cell, limit);
            FillSurfaceRect(dc, s, cell, ColorToPixel(dc->bkColor, dc->palette), R2_COPYPEN);
        }
        // DT_NOCLIP lifts the limit of the rectangle, but the DC's own clip still holds. A
        // mnemonic of -1 never equals a byte index, so such a line gets no underline.
        RenderText(dc, f, p.x, p.y, l.text.data(), (int)l.text.size(), color, (format & DT_NOCLIP) ? nullptr : &limit,
                   l.mnemonic, l.mnemonic + 1);
        y += lineH;
    }
    return total;
}
