// The command line's gray-table commands.
#include "app/cli_gray.h"

#include "kernel/histo.h"
#include "kernel/profile.h"
#include "kernel/usr.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// "A,B": two whole numbers within lo ... hi.
bool Pair(const char* text, long lo, long hi, long& a, long& b)
{
    if (!text) return false;
    const char* comma = std::strchr(text, ',');
    if (!comma) return false;
    std::string first(text, comma);
    return CliNumber(first.c_str(), lo, hi, a) && CliNumber(comma + 1, lo, hi, b);
}

// Runs a command's work on its image and always releases it.
struct Image {
    HIMAGE h = 0;
    ~Image() { DestroyImage(h); }
};

}  // namespace

void LoadUserSettings(ReadSettings& settings)
{
    ResetUserType();
    const std::string path = SettingsFilePath();
    if (!path.empty()) LoadSettingsFile(path.c_str());
    settings = UserReadSettings();
}

int HistogramCommand(CliCall& call)
{
    IRECT rect{};
    const char* r = call.Option("--rect");
    if (r && !CliRect(r, rect)) return CliBadArgument(call, "--rect must be L,T,R,B");
    Image image;
    image.h = CliRead(call, call.args[0]);
    IMAGE* im = ImageRecord(image.h);
    if (!im) return CLI_FAILED;
    if (r) im->rect = rect;
    ResetHistoState();
    _smooth = call.Flag("--smooth") ? 1 : 0;
    GetHistogram(image.h);
    // 256 short lines: built in one buffer and written at once.
    char out[HISTO_BINS * 16];
    size_t n = 0;
    for (int i = 0; i < HISTO_BINS; ++i) n += (size_t)std::snprintf(out + n, sizeof out - n, "%d %d\n", i, (int)_histogram[i]);
    return std::fwrite(out, 1, n, stdout) == n && std::fflush(stdout) == 0 ? CLI_OK : CLI_FAILED;
}

int MapCommand(CliCall& call)
{
    const std::string& out = call.args[1];
    const char* stretch = call.Option("--stretch");
    const char* usage = call.Option("--usage");
    const char* gammaText = call.Option("--gamma");
    const char* lutFile = call.Option("--lut");
    const bool equalize = call.Flag("--equalize"), invert = call.Flag("--invert"), apply = call.Flag("--apply");
    if (stretch && equalize) return CliBadArgument(call, "--stretch and --equalize exclude each other");
    if (usage && invert) return CliBadArgument(call, "--usage and --invert exclude each other");
    long lo = 0, hi = 255, black = 0, white = 255;
    if (stretch && (!Pair(stretch, 0, 255, lo, hi) || lo >= hi))
        return CliBadArgument(call, "--stretch must be LO,HI with 0 <= LO < HI <= 255");
    if (usage && !Pair(usage, INT16_MIN, INT16_MAX, black, white))
        return CliBadArgument(call, "--usage must be B,W (16-bit numbers)");
    if (invert) {
        black = 255;
        white = 0;
    }
    float gamma = 0;
    if (gammaText) {
        char* end = nullptr;
        errno = 0;
        double g = std::strtod(gammaText, &end);
        gamma = (float)g;
        // The range SetGamma takes; outside it the desktop silently does nothing.
        if (!*gammaText || *end || errno || !std::isfinite(g) || (double)gamma > 1.0 || (double)gamma < 0.2)
            return CliBadArgument(call, "--gamma must be a number from 0.2 to 1.0");
    }
    if (!CliCanWrite(out)) return CLI_USAGE;

    Image image;
    image.h = CliRead(call, call.args[0]);
    IMAGE* im = ImageRecord(image.h);
    if (!im) return CLI_FAILED;
    // The palette manager's opening state: identity stages, gray file LUT.
    ResetHistoState();
    if (lutFile && LoadLUT(lutFile) == 0) {
        std::fprintf(stderr, "ordwell: map: cannot open LUT file %s\n", lutFile);
        return CLI_FAILED;
    }
    if (equalize) {
        GetHistogram(image.h);
        EqualizeGray(_histogram);
    } else {
        StretchGray(_stretch, (int16_t)lo, (int16_t)hi);
    }
    if (gammaText) SetGamma(image.h, _gamma, gamma);
    SetUsage(_usage, (int16_t)black, (int16_t)white);
    if (apply) {
        ApplyPalette(image.h);
        for (int i = 0; i < IMAGE_COLORS; ++i) {
            im->lut[i].red = _fileLUT[i].red;
            im->lut[i].green = _fileLUT[i].green;
            im->lut[i].blue = _fileLUT[i].blue;
        }
        if (gammaText) im->gamma = gamma;
    } else {
        uint8_t m[HISTO_BINS];
        ComposeGray(m);
        for (int i = 0; i < IMAGE_COLORS; ++i) {
            const RGBENTRY& c = _fileLUT[m[i]];
            im->lut[i].red = c.red;
            im->lut[i].green = c.green;
            im->lut[i].blue = c.blue;
        }
    }
    return CliWrite(image.h, out);
}

int ProfileCommand(CliCall& call)
{
    long x0, y0, x1, y1;
    if (!Pair(call.args[1].c_str(), INT16_MIN, INT16_MAX, x0, y0)) return CliBadArgument(call, "X0,Y0 must be two numbers");
    if (!Pair(call.args[2].c_str(), INT16_MIN, INT16_MAX, x1, y1)) return CliBadArgument(call, "X1,Y1 must be two numbers");
    Image image;
    image.h = CliRead(call, call.args[0]);
    IMAGE* im = ImageRecord(image.h);
    if (!im) return CLI_FAILED;
    if (x0 < 0 || y0 < 0 || x0 >= im->width || y0 >= im->height) {
        std::fprintf(stderr, "ordwell: profile: the start point %ld,%ld lies outside the %d x %d image\n", x0, y0,
                     im->width, im->height);
        return CLI_FAILED;
    }
    int16_t ex = (int16_t)x1, ey = (int16_t)y1;
    HoldProfileAxis((int16_t)x0, (int16_t)y0, &ex, &ey);
    static PROFILE p;
    GetProfile(image.h, (int16_t)x0, (int16_t)y0, ex, ey, &p);
    std::string csv = "x,y,value,brightness,gradient\n";
    char row[64];
    for (int i = 0; i < p.count; ++i) {
        long x = p.vertical ? x0 : x0 + i, y = p.vertical ? y0 + i : y0;
        int n = std::snprintf(row, sizeof row, "%ld,%ld,%d,%d,", x, y, p.values[i], p.brightness[i]);
        csv.append(row, (size_t)n);
        if (i + 1 < p.count) csv += std::to_string(ProfileGradient(p, i));
        csv += '\n';
    }
    return std::fwrite(csv.data(), 1, csv.size(), stdout) == csv.size() && std::fflush(stdout) == 0 ? CLI_OK : CLI_FAILED;
}
