// ImageMagick for the cross-checks, by its full path: another "convert" may
// come first on PATH, and a test must not take it for ImageMagick.
#pragma once
#include <cstdlib>
#include <string>

inline const std::string kConvert = "/usr/bin/convert ";
inline bool HaveImageMagick()
{
    return std::system("/usr/bin/convert -version 2>/dev/null | grep -q ImageMagick") == 0;
}
#define IMAGEMAGICK_MISSING "ImageMagick's /usr/bin/convert is not installed"
