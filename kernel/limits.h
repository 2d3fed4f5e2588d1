// Display limits: which physical values of a 16-bit, 32-bit or float frame
// become black and white. `auto` is each reader's own rule (kept so that
// every file shows the pixels it always showed); the other modes find a low
// and a high value from the samples and map them linearly onto 0-255,
// clipping what lies outside, never wrapping:
//   minmax   the finite minimum and maximum;
//   zscale   the IRAF algorithm, as astropy's ZScaleInterval computes it with
//            its defaults (1000 samples, contrast 0.25, max_reject 0.5,
//            min_npixels 5, krej 2.5, 5 iterations);
//   P%       the central P percent of the finite values, each end by linear
//            interpolation between order statistics (numpy's percentile);
//   LO,HI    the values given.
// Limits are found and applied on the physical values (FITS BSCALE and BZERO
// applied) as doubles; not-a-number and infinities give 0.
#pragma once
#include "kernel/imageio.h"

#include <cstddef>
#include <cstdint>
#include <string>

enum class LimitsMode : uint8_t { AUTO, MINMAX, ZSCALE, PERCENT, VALUES };

struct DisplayLimits {
    LimitsMode mode = LimitsMode::AUTO;
    double percent = 100;   // PERCENT: the central share kept, 0 < percent <= 100
    double lo = 0, hi = 0;  // VALUES: lo < hi
};

// What a bad mode is told, after "bad value for --limits: TEXT".
extern const char* const LIMITS_FORMS;

// "auto", "minmax", "zscale" (case ignored, blanks at the ends dropped), "P%"
// or "LO,HI"; false for anything else, out left as it was.
bool ParseDisplayLimits(const char* text, DisplayLimits& out);
// The text that parses back to limits ("99.5%", "10,200").
std::string DisplayLimitsText(const DisplayLimits& limits);

// ---- Samples as a reader holds them

enum class SampleKind : uint8_t { U8, U16, I16, I32, I64, F32, F64 };

// One frame of samples in their own width: row y starts at data + y * rowBytes,
// width samples, each `physical = stored * scale + zero`. bigEndian: the bytes
// as FITS and PNG store them (else the machine's order). Rows are read in
// place, so a reader can hand its file's bytes straight in. underflowZero:
// float samples with a zero exponent (zeros and denormals) read as 0, as
// cfitsio reads them, so FITS frames map the same whichever way they are read.
struct SampleRows {
    const uint8_t* data = nullptr;
    size_t rowBytes = 0;
    int64_t width = 0, height = 0;
    SampleKind kind = SampleKind::F64;
    bool bigEndian = false;
    bool underflowZero = false;
    double scale = 1, zero = 0;
};

// Row y's physical values into out (width doubles).
void SampleRowValues(const SampleRows& rows, int64_t y, double* out);

// The low and high values the limits give over rows (AUTO is taken as
// MINMAX); false when no sample is finite (everything shows 0).
bool FindLimits(const DisplayLimits& limits, const SampleRows& rows, double& lo, double& hi);

// Every value of rows mapped onto 0-255 by lo and hi: floor((v - lo) x
// 255 / (hi - lo) + 0.5), clipped to 0 and 255; not-a-number, infinities and
// every value when hi <= lo give 0 (a span wider than a double holds is
// taken at half scale). Row y goes to out + y * outStride (negative for an
// image's block, whose rows lie bottom-up).
void MapToLimits(const SampleRows& rows, double lo, double hi, uint8_t* out, ptrdiff_t outStride);

// FindLimits then MapToLimits: the whole frame as those limits show it.
void MapSamples(const DisplayLimits& limits, const SampleRows& rows, uint8_t* out, ptrdiff_t outStride);

// ---- An image of samples (numpy arrays)

// A gray image of rows by their kind: 8-bit samples exact; under `auto`
// unsigned 16-bit by their high byte (as every 16-bit source), signed 16-bit
// as FITS BITPIX 16 takes them (the bit pattern's high byte), wider integers
// and floats minmax; other limits map every wide kind. One warning that the
// samples were reduced ("N-bit samples reduced to 8 bits", "float samples
// reduced to 8 bits"). 0, with status saying why, when no image is made.
HIMAGE SamplesToImage(const SampleRows& rows, const DisplayLimits& limits, struct Status& status);
