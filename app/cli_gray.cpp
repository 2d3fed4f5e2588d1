// The command line's gray-table commands.
#include "app/cli_gray.h"

#include "kernel/imageops.h"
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
    int32_t counts[HISTO_BINS];
    ImageHistogram(image.h, r ? &rect : nullptr, call.Flag("--smooth"), counts);
    // 256 short lines: built in one buffer and written at once.
    char out[HISTO_BINS * 16];
    size_t n = 0;
    for (int i = 0; i < HISTO_BINS; ++i)
        n += (size_t)std::snprintf(out + n, sizeof out - n, "%d %d\n", i, (int)counts[i]);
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
    MapRequest request;
    request.low = (int16_t)lo;
    request.high = (int16_t)hi;
    request.equalize = equalize;
    request.black = (int16_t)black;
    request.white = (int16_t)white;
    request.lutFile = lutFile;
    request.apply = apply;
    if (gammaText) {
        char* end = nullptr;
        errno = 0;
        double g = std::strtod(gammaText, &end);
        request.gamma = true;
        request.gammaValue = (float)g;
        if (!*gammaText || *end || errno || !std::isfinite(g))
            return CliBadArgument(call, "--gamma must be a number from 0.2 to 1.0");
    }
    if (Status bad; !CheckMapRequest(request, bad)) return CliBadArgument(call, bad.Failure()->text);
    if (!CliCanWrite(out)) return CLI_USAGE;

    Image image;
    image.h = CliRead(call, call.args[0]);
    if (!ImageRecord(image.h)) return CLI_FAILED;
    if (Status failure; !MapImage(image.h, request, failure)) {
        PrintStatus(failure, stderr);
        return CLI_FAILED;
    }
    return CliWrite(image.h, out);
}

int ProfileCommand(CliCall& call)
{
    long x0, y0, x1, y1;
    if (!Pair(call.args[1].c_str(), INT16_MIN, INT16_MAX, x0, y0))
        return CliBadArgument(call, "X0,Y0 must be two numbers");
    if (!Pair(call.args[2].c_str(), INT16_MIN, INT16_MAX, x1, y1))
        return CliBadArgument(call, "X1,Y1 must be two numbers");
    Image image;
    image.h = CliRead(call, call.args[0]);
    IMAGE* im = ImageRecord(image.h);
    if (!im) return CLI_FAILED;
    std::vector<ProfileSample> samples;
    if (Status failure; !ImageProfile(image.h, x0, y0, x1, y1, samples, failure)) {
        PrintStatus(failure, stderr);
        return CLI_FAILED;
    }
    std::string csv = "x,y,value,brightness,gradient\n";
    char row[64];
    for (const ProfileSample& p : samples) {
        int n = std::snprintf(row, sizeof row, "%d,%d,%d,%d,", p.x, p.y, p.value, p.brightness);
        csv.append(row, (size_t)n);
        if (p.hasGradient) csv += std::to_string(p.gradient);
        csv += '\n';
    }
    return std::fwrite(csv.data(), 1, csv.size(), stdout) == csv.size() && std::fflush(stdout) == 0 ? CLI_OK
                                                                                                    : CLI_FAILED;
}
