// Image windows: layout rules, caption, the area of interest.
#include "control/image.h"
#include <cstdio>
#include <cstring>

const char DST_MARKER[] = " > DST";

// ============================================================ layout rules

ZOOMSIZE ImageClientSize(int16_t width, int16_t height, int16_t zoom)
{
    int32_t cx = (int32_t)width * zoom / 100;
    int32_t cy = (int32_t)height * zoom / 100;
    if (cx > IMAGE_CLIENT_MAX_CX) cx = IMAGE_CLIENT_MAX_CX;
    if (cy > IMAGE_CLIENT_MAX_CY) cy = IMAGE_CLIENT_MAX_CY;
    return ZOOMSIZE{(int16_t)cx, (int16_t)cy};
}

int16_t ImagePoint(int16_t c, int16_t zoom)
{
    if (zoom <= 0) return c;   // a window whose zoom word was never set
    return (int16_t)((int32_t)c * 100 / zoom);
}

IRECT SelectionRect(int16_t ax, int16_t ay, int16_t cx, int16_t cy, int16_t zoom)
{
    return IRECT{ImagePoint(ax, zoom), ImagePoint(ay, zoom), ImagePoint(cx, zoom),
                 ImagePoint(cy, zoom)};
}

// ============================================================ caption

void BareFileName(const char* path, char* out, size_t outSize)
{
    if (!outSize) return;
    const char* file = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\' || *p == ':') file = p + 1;
    const char* dot = std::strrchr(file, '.');
    size_t n = dot ? (size_t)(dot - file) : std::strlen(file);
    if (n > IMAGE_BARE_NAME_LEN) n = IMAGE_BARE_NAME_LEN;
    if (n >= outSize) n = outSize - 1;
    std::memcpy(out, file, n);
    out[n] = 0;
}

void ImageCaption(const char* path, int16_t zoom, char* out, size_t outSize)
{
    char bare[IMAGE_BARE_NAME_LEN + 1];
    BareFileName(path, bare, sizeof bare);
    std::snprintf(out, outSize, "%s - %d%%", bare, zoom);
}

int RemoveDstMarker(char* title)
{
    size_t n = std::strlen(title), m = std::strlen(DST_MARKER);
    if (n < m || std::strcmp(title + n - m, DST_MARKER) != 0) return 0;
    title[n - m] = 0;
    return 1;
}

void AppendDstMarker(char* title, size_t size)
{
    size_t n = std::strlen(title);
    if (n < size) std::snprintf(title + n, size - n, "%s", DST_MARKER);
}
