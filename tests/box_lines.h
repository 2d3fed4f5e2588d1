// What a headless window system showed: it prints each message box as a
// "box: CAPTION: TEXT" line on standard output, which a test captures.
#pragma once
#include "platform/win16.h"

#include <string>
#include <vector>

// The boxes a headless run printed ("box: CAPTION: TEXT" lines of captured
// standard output), each as "CAPTION: TEXT", in order.
inline std::vector<std::string> BoxLines(const std::string& out)
{
    std::vector<std::string> boxes;
    size_t at = 0;
    while (at < out.size()) {
        size_t end = out.find('\n', at);
        if (end == std::string::npos) end = out.size();
        if (out.compare(at, 5, "box: ") == 0) boxes.push_back(out.substr(at + 5, end - at - 5));
        at = end + 1;
    }
    return boxes;
}

// Starts a headless window system with no script, whose boxes print as above.
inline bool StartHeadlessBoxes()
{
    PLATFORMOPTIONS options;
    options.headless = TRUE;
    options.scriptText = "";
    return PlatformStart(&options);
}
