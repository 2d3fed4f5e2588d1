// The 8-bit view of float samples, shared by every reader whose file holds
// them (FITS BITPIX -32, -64 and 32, float TIFF), so one frame reads the same
// whatever format carries it.
#pragma once
#include <cstdint>
#include <vector>

// Physical values mapped linearly from their minimum to their maximum onto
// 0-255; not-a-number (and infinities) 0, a constant image 0. out holds
// values.size() bytes.
void MapLinear(const std::vector<double>& values, uint8_t* out);
