// The display limits' loops over FITS float rows (big-endian 32-bit floats,
// zero exponents read as 0) built for AVX2, chosen at run time; limits.cpp
// runs its plain loops where the processor lacks AVX2. Both give the same
// bytes: the map is computed in double precision exactly as the plain loop
// computes it.
#pragma once
#include <cstdint>

namespace limits_simd {

// Whether these loops may run here.
bool Available();
// lo and hi lowered and raised by the finite values of the n floats at p.
void MinMaxF32BE(const uint8_t* p, int64_t n, float& lo, float& hi);
// How many of the n floats at p are finite.
int64_t CountFiniteF32BE(const uint8_t* p, int64_t n);
// out[i] = clip(floor(((double)v * m - lom) * scale + 0.5), 0, 255), 0 for
// not-a-number and infinities.
void MapF32BE(const uint8_t* p, int64_t n, double m, double lom, double scale, uint8_t* out);

}  // namespace limits_simd
