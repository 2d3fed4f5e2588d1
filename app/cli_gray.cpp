// The user raw type the command line and Python read with.
#include "app/cli_gray.h"

#include "kernel/usr.h"

#include <string>

void LoadUserSettings(ReadSettings& settings)
{
    settings = ReadSettings{};
    settings.maxSide = IMAGE_SIDE_MAX;  // whole frames, unless --max-side says otherwise
    const std::string path = SettingsFilePath();
    if (!path.empty()) LoadSettingsFile(path.c_str(), settings);
}
