// The gray palette manager: its level rules, panel geometry and box texts,
// and the "PALMGR" dialog that drives the gray tables of kernel/histo.
#include "modules/histo.h"

#include "kernel/histo.h"

#include <sys/stat.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int16_t _palB = 0, _palW = 255;
float _palG = 0.5f;
int16_t _palLock = 0, _palLimits = 0, _palGrid = 1;
uint16_t _histScale = 2048;
COLORREF _blackColor = RGB(0, 0, 255);
COLORREF _whiteColor = RGB(255, 0, 0);

// ============================================================ level rules

void LevelCommand(int command, int16_t& black, int16_t& white, int16_t lock)
{
    switch (command) {
    case PM_BLACK_HOME: {
        const int16_t d = (int16_t)-black;
        black = 0;
        if (lock) white = (int16_t)(white + d);
        break;
    }
    case PM_BLACK_DOWN:
        if (black > 0) {
            --black;
            if (lock) --white;
        }
        break;
    case PM_BLACK_UP:
        if (lock && white < 255) ++white;
        if (black < white - 1) ++black;
        break;
    case PM_NARROW:
        if (black < white - 1) ++black;
        if (black + 1 < white) --white;
        break;
    case PM_COLLAPSE:
        black = (int16_t)((black + white) / 2);
        white = (int16_t)(black + 1);
        break;
    case PM_WIDEN:
        black = black > 0 ? (int16_t)(black - 1) : (int16_t)0;
        white = white < 255 ? (int16_t)(white + 1) : (int16_t)255;
        break;
    case PM_WHITE_DOWN:
        if (lock && black > 0) --black;
        if (black + 1 < white) --white;
        break;
    case PM_WHITE_UP:
        if (white < 255) {
            ++white;
            if (lock) ++black;
        }
        break;
    case PM_WHITE_HOME: {
        const int16_t d = (int16_t)(255 - white);
        white = 255;
        if (lock) black = (int16_t)(black + d);
        break;
    }
    default: break;
    }
}

BOOL InLevelStrip(POINT p)
{
    return p.x >= LEVEL_STRIP.left && p.x < LEVEL_STRIP.right && p.y >= LEVEL_STRIP.top &&
           p.y < LEVEL_STRIP.bottom;
}

void LevelStripRelease(BOOL left, int16_t v, int16_t& black, int16_t& white, int16_t lock)
{
    if (left) {
        const int16_t d = (int16_t)(v - black);
        if (lock) white = white + d >= 255 ? (int16_t)255 : (int16_t)(white + d);
        black = v < white ? v : (int16_t)(white - 1);
    } else {
        const int16_t d = (int16_t)(v - white);
        if (lock) black = black + d < 0 ? (int16_t)0 : (int16_t)(black + d);
        white = v > black ? v : (int16_t)(black + 1);
    }
}

// ============================================================ panel geometry

int BarTop(int32_t count, uint16_t scale)
{
    return count >= (int32_t)scale ? 0 : (int)(scale - count);
}

int GridLevels(uint16_t scale, int levels[], int max)
{
    int n = 0;
    for (unsigned k = 1024; k < scale && n < max; k += 1024) levels[n++] = (int)k;
    return n;
}

uint16_t ScaleFromCommand(int command)
{
    if (command < PM_SCALE_FIRST || command > PM_SCALE_LAST) return 0;
    return (uint16_t)(1024u << (command - PM_SCALE_FIRST));
}

// ============================================================ box texts

float GammaFromText(const char* text)
{
    char four[5] = {};
    std::strncpy(four, text ? text : "", 4);
    return (float)std::atof(four);
}

void FormatGamma(char* out, size_t size, float g) { std::snprintf(out, size, "%1.1f", g); }

// ============================================================ Load's start

namespace {

bool IsDirectory(const std::string& path)
{
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// XDG_PICTURES_DIR from the user's user-dirs.dirs ("$HOME/Pictures" form).
std::string XdgPicturesDir(const std::string& home)
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::string file = (config && *config ? std::string(config) : home + "/.config") + "/user-dirs.dirs";
    FILE* f = std::fopen(file.c_str(), "r");
    if (!f) return "";
    std::string found;
    char line[1024];
    while (std::fgets(line, sizeof line, f)) {
        const char* p = line;
        while (*p == ' ' || *p == '\t') ++p;
        if (std::strncmp(p, "XDG_PICTURES_DIR=", 17)) continue;
        std::string v = p + 17;
        while (!v.empty() && (v.back() == '\n' || v.back() == '\r')) v.pop_back();
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        if (v.rfind("$HOME", 0) == 0) v = home + v.substr(5);
        found = v;
    }
    std::fclose(f);
    return found;
}

}  // namespace

void DefaultLutPattern(char* out, size_t size)
{
    // The original started in a fixed drive folder of images; here that is
    // the user's pictures folder, and the current directory without one.
    const char* home = std::getenv("HOME");
    std::string dir;
    if (home && *home) {
        dir = XdgPicturesDir(home);
        if (!IsDirectory(dir)) dir = std::string(home) + "/Pictures";
        if (!IsDirectory(dir)) dir.clear();
    }
    const std::string pattern = dir.empty() ? "*.lut" : dir + "/*.lut";
    std::snprintf(out, size, "%s", pattern.c_str());
}

// ============================================================ palette bar

void WritePaletteBar(HIMAGE image, int16_t limits, int16_t black, int16_t white,
                     COLORREF blackColor, COLORREF whiteColor)
{
    IMAGE* im = ImageRecord(image);
    if (!im) return;
    uint8_t m[HISTO_BINS];
    ComposeGray(m);
    for (int i = 0; i < HISTO_BINS; ++i) {
        const RGBENTRY& c = _fileLUT[m[i]];
        im->lut[i].red = c.red;
        im->lut[i].green = c.green;
        im->lut[i].blue = c.blue;
    }
    if (!limits) return;
    for (int i = 0; i <= black && i < HISTO_BINS; ++i) SetLUT(image, (int16_t)i, blackColor);
    for (int i = white < 0 ? 0 : white; i < HISTO_BINS; ++i) SetLUT(image, (int16_t)i, whiteColor);
}
