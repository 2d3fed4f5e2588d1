// A kernel Status shown as the desktop's boxes.
#include "control/showstatus.h"

#include "platform/win16.h"

// Plays a Status's notices as beeps and message boxes, each box waiting for its answer before the
// next; DestroyImageShown uses it to report what DestroyImage raised.
bool ShowStatus(const Status& status)
{
    for (const Notice& notice : status.notices) {
        if (notice.beep != KB_NO_BEEP) MessageBeep(notice.beep == KB_BEEP_SIMPLE ? 0xFFFF : notice.beep);
        MessageBox(0, notice.text.c_str(), notice.caption.c_str(), notice.style);
    }
    return status.ok();
}

HIMAGE DestroyImageShown(HIMAGE image)
{
    Status status;
    const HIMAGE left = DestroyImage(image, &status);
    ShowStatus(status);
    return left;
}
