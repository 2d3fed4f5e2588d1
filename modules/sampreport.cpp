// The sample modules' report: what a module can read from the image window
// that forwarded a message (its zoom word, its image's name and size).
#include "modules/samp_dlg.h"

#include <cstdio>

void FormatSampleReport(bool fromImage, HIMAGE image, int zoom, SAMPLEREPORT* report)
{
    if (!fromImage) {
        report->count = 1;
        std::snprintf(report->line[0], SAMPLE_REPORT_LEN, "Message from user window");
        return;
    }
    const IMAGE* im = ImageRecord(image);
    report->count = 3;
    std::snprintf(report->line[0], SAMPLE_REPORT_LEN, "Message from image window");
    std::snprintf(report->line[1], SAMPLE_REPORT_LEN, "File: %s", im ? im->name : "");
    std::snprintf(report->line[2], SAMPLE_REPORT_LEN, "Scale: %d  Width: %d  Height: %d", zoom, im ? im->width : 0,
                  im ? im->height : 0);
}
