// PCX's run-length coding many bytes a step, with AVX2 forms where the
// processor has them: the decoder of rows up to PCX_FAST_ROW bytes and the
// encoder of one row. Private to kernel/pcx.cpp.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int PCX_MAX_RUN = 63;
constexpr size_t PCX_FAST_ROW = 4096;
constexpr size_t PCX_FILL = 64;                            // bytes each code writes
constexpr size_t PCX_SLACK = 64 * PCX_MAX_RUN + PCX_FILL;  // one block's overshoot

// Decoded file rows pass through a small buffer of whole rows on their way
// into the bottom-up block, so the overshoot of the last code never reaches
// a row already placed.
struct RowSink {
    uint8_t* block;
    int32_t stride, height;
    size_t rowLength, width;  // bytes per file row; of them, pixels kept
    int32_t rows;             // file rows kept
    int32_t y = 0;            // next row to place
    std::vector<uint8_t>* buffer;
    size_t chunk = 0;  // whole rows the buffer holds before it is emptied
    bool cut = false;  // the data ended inside the kept pixels of the last row placed

    // Places the finished rows; returns the position of the unfinished rest,
    // now at the front.
    size_t Place(size_t pos, bool last);
};

// The run-length codes from p to end into the sink's rows, each file byte
// through map (identity: map is the identity table).
void DecodeRows(const uint8_t* p, const uint8_t* end, RowSink& sink, const uint8_t* map, bool identity,
                bool base = false);

// One row of n bytes (row[n] differs from row[n - 1], 64 more readable) as
// run-length codes from o; returns the end of the codes.
uint8_t* EncodeRuns(const uint8_t* row, size_t n, uint8_t* o, bool base = false);
