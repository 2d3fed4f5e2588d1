// The user raw type: its settings, reader and writer.
#include "kernel/usr.h"
#include "kernel/inputfile.h"

#include "kernel/inputfile.h"
#include "kernel/filehead.h"
#include "kernel/loaditem.h"
#include "kernel/refuse.h"
#include "kernel/report.h"
#include "kernel/safesave.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <unistd.h>
#include <vector>
#include <sys/stat.h>

// ---- Settings

int16_t LoadSettingsFile(const char* path, ReadSettings& settings)
{
    FILE* f = OpenRegularStream(path, "r");
    if (!f) return -1;
    Load_Item(f, "header", &settings.hsize, 1);
    Load_Item(f, "pixelsize", &settings.psize, 1);
    Load_Item(f, "pixelshift", &settings.pshift, 1);
    Load_Item(f, "imagewidth", &settings.width, 1);
    Load_Item(f, "imageheight", &settings.height, 1);
    std::fclose(f);
    return 0;
}

namespace {
bool IsRegularFile(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string SettingsFilePath()
{
    if (IsRegularFile("oxl.ini")) return "oxl.ini";
    // A relative XDG_CONFIG_HOME is to be ignored, as the base directory rules say.
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    std::string config = xdg && xdg[0] == '/' ? xdg : home && *home ? std::string(home) + "/.config" : "";
    if (!config.empty() && IsRegularFile(config + "/ordwell/oxl.ini")) return config + "/ordwell/oxl.ini";
    std::string dir = ExecutableDir();
    if (!dir.empty() && IsRegularFile(dir + "/../share/ordwell/oxl.ini")) return dir + "/../share/ordwell/oxl.ini";
    return "";
}

bool LoadDisplayLimits(const char* path, DisplayLimits& limits)
{
    limits = DisplayLimits{};
    FILE* f = OpenRegularStream(path, "r");
    if (!f) return true;
    bool display = false, sound = true;
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
        char* from = line;
        while (*from == ' ' || *from == '\t') ++from;
        char* end = from + std::strlen(from);
        while (end > from && std::isspace((unsigned char)end[-1])) *--end = 0;
        if (*from == '[') {
            display = strcasecmp(from, "[Display]") == 0;
            continue;
        }
        char* eq = std::strchr(from, '=');
        if (!display || !eq) continue;
        char* key = eq;
        while (key > from && (key[-1] == ' ' || key[-1] == '\t')) --key;
        if ((size_t)(key - from) != 6 || strncasecmp(from, "Limits", 6) != 0) continue;
        DisplayLimits read;
        sound = ParseDisplayLimits(eq + 1, read);
        limits = sound ? read : DisplayLimits{};
    }
    std::fclose(f);
    return sound;
}

bool LoadSettings(ReadSettings& settings, Status& status)
{
    const std::string path = SettingsFilePath();
    if (path.empty() || LoadSettingsFile(path.c_str(), settings) < 0) {
        status.Fail(StatusCode::NOT_FOUND, "OXL", "Cannot open initialization file", KB_OK, KB_BEEP_SIMPLE);
        return false;
    }
    LoadDisplayLimits(path.c_str(), settings.limits);
    return true;
}

// ---- Reader

HIMAGE DecodeUSR(const uint8_t* data, size_t size, int16_t header, int16_t width, int16_t height, int16_t bits,
                 int16_t shift, Status& status, int16_t maxSide, const char* name, const DisplayLimits& limits)
{
    // The settings are typed by the user or read from a file: checked before
    // anything is made.
    if (header < 0) return Refuse(status, "Invalid header size in the user file type!");
    if (width < 1 || height < 1) return Refuse(status, "Invalid image size in the user file type!");
    if ((size_t)header > size) return Refuse(status, "File is shorter than the user file type's header!");
    HIMAGE h = CreateImage(width, height, status, maxSide);
    if (!h) return Refuse(status, "Unable to create image!", StatusCode::NO_MEMORY);
    IMAGE* im = ImageRecord(h);
    im->color = 0;
    im->colors = 256;
    const int bytes = bits == 8 ? 1 : bits == 16 ? 2 : 0;
    uint8_t* block = LockImagePixels(h);
    if (bytes == 2 && block && limits.mode != LimitsMode::AUTO) {
        // 16-bit samples under the display limits: the values as they stand,
        // a short file repeating the last one read as the shift rule does.
        std::vector<uint16_t> samples((size_t)im->width * (size_t)im->height);
        size_t pos = (size_t)header;
        uint16_t last = 0;
        const size_t excess = (size_t)(width - im->width) * 2;
        for (int y = 0; y < im->height; ++y) {
            for (int x = 0; x < im->width; ++x, pos += 2) {
                if (pos + 2 <= size) last = (uint16_t)(data[pos] | data[pos + 1] << 8);
                samples[(size_t)y * im->width + x] = last;
            }
            pos += excess;
        }
        SampleRows values;
        values.data = (const uint8_t*)samples.data();
        values.rowBytes = (size_t)im->width * 2;
        values.width = im->width;
        values.height = im->height;
        values.kind = SampleKind::U16;
        MapSamples(limits, values, block + PixelOffset(*im, 0, 0), -(ptrdiff_t)im->stride);
    } else if (bytes && block) {
        size_t pos = (size_t)header;
        uint8_t last = 0;  // what a short file repeats: the last value read
        // A file row wider than the image is skipped past its excess, so every
        // row starts where the file puts it (reading on would misplace rows).
        const size_t excess = (size_t)(width - im->width) * (size_t)bytes;
        for (int y = 0; y < im->height; ++y) {
            uint8_t* row = block + PixelOffset(*im, 0, y);
            for (int x = 0; x < im->width; ++x) {
                if (pos + (size_t)bytes <= size) {
                    last = bytes == 1 ? data[pos]
                                      : ShiftSample((uint32_t)data[pos] | ((uint32_t)data[pos + 1] << 8), shift);
                }
                pos += (size_t)bytes;
                row[x] = last;
            }
            pos += excess;
        }
    }
    if (block) UnlockImagePixels(h);
    if (bytes)
        ShortFileWarning(status, name,
                         RowsMissing(size, (uint64_t)header, (uint64_t)width * (uint64_t)bytes,
                                     (uint64_t)im->width * (uint64_t)bytes, im->height));
    for (int i = 0; i < IMAGE_COLORS; ++i) im->lut[i] = PALENTRY{(uint8_t)i, (uint8_t)i, (uint8_t)i, 0};
    return h;
}

HIMAGE LoadUSR(const char* path, int16_t header, int16_t width, int16_t height, int16_t bits, int16_t shift,
               Status& status, int16_t maxSide, const DisplayLimits& limits)
{
    std::vector<uint8_t> bytes;
    // Opened for reading only, so a read-only file opens. Only the header and
    // the rows kept: those past maxSide are never read.
    const int16_t keptRows = std::min<int16_t>(std::max<int16_t>(height, 0), std::max<int16_t>(maxSide, 1));
    const size_t frame = (size_t)std::max<int16_t>(header, 0) +
                         (size_t)std::max<int16_t>(width, 0) * (size_t)keptRows * (bits > 8 ? 2 : 1);
    if (LoadFileHead(path, frame, bytes) != FileLoad::Ok) return RefuseOpen(status);
    return DecodeUSR(bytes.data(), bytes.size(), header, width, height, bits, shift, status, maxSide, path, limits);
}

// ---- Writer

int16_t SaveUSR(HIMAGE image, const char* path, Status& status)
{
    IMAGE* im = ImageRecord(image);
    // The size is checked before the file is touched, so a refused image no
    // longer leaves an emptied file behind.
    if (!im || im->width != 512 || im->height != 480) return -1;
    SafeFile out;
    if (!out.Open(path, status)) return -1;
    uint8_t* block = LockImagePixels(image);
    if (!block) return -1;
    for (int y = 0; y < im->height; ++y)
        if (std::fwrite(block + PixelOffset(*im, 0, y), 1, 512, out.Stream()) != 512) {
            out.Fail();
            break;
        }
    UnlockImagePixels(image);
    return out.Commit(status) ? 0 : -1;
}
