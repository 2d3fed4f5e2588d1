// Keyed lines in text settings files.
#include "kernel/loaditem.h"

#include <cctype>
#include <cstring>

namespace {

// Parses "%d": returns the character after the digits, or nullptr when none.
const char* ScanDigits(const char* s, bool* negative, uint64_t* magnitude)
{
    while (*s && std::isspace((unsigned char)*s)) ++s;
    *negative = false;
    if (*s == '+' || *s == '-') *negative = *s++ == '-';
    if (!std::isdigit((unsigned char)*s)) return nullptr;
    uint64_t v = 0;
    while (std::isdigit((unsigned char)*s)) {
        // Saturating: a number of any length cannot overflow the accumulator.
        if (v < (1ull << 40)) v = v * 10 + (uint64_t)(*s - '0');
        // Digits past the cap are still stepped over, so the returned pointer marks the true end
        // of the number, which ParseInt16 relies on.
        ++s;
    }
    *magnitude = v;
    return s;
}

}  // namespace

bool ParseInt32(const char* text, int32_t* value)
{
    bool negative;
    uint64_t m;
    if (!text || !ScanDigits(text, &negative, &m)) return false;
    // The negative side reaches one further: -3000000000 becomes -2147483648, 3000000000 becomes
    // 2147483647.
    if (m > 2147483647u) m = negative ? 2147483648u : 2147483647u;
    *value = negative ? (int32_t)(0 - (int64_t)m) : (int32_t)m;
    return true;
}

bool ParseInt16(const char* text, int16_t* value)
{
    bool negative;
    uint64_t m = 0;
    if (!text) return false;
    // The low 16 bits need the exact number, so re-read the digits modulo 2^16.
    const char* end = ScanDigits(text, &negative, &m);
    if (!end) return false;
    const char* s = text;
    while (*s && !std::isdigit((unsigned char)*s)) ++s;
    uint32_t low = 0;
    // 70000 comes out as 4464, which is 70000 - 65536.
    for (; s < end; ++s) low = (low * 10 + (uint32_t)(*s - '0')) & 0xFFFF;
    // Two's complement in 16 bits: 1 becomes 0xFFFF, stored as -1; the mask brings 0x10000 back to
    // 0 when low is 0.
    if (negative) low = (0x10000 - low) & 0xFFFF;
    *value = (int16_t)(uint16_t)low;
    return true;
}

int32_t fstr(FILE* stream, const char* pattern)
{
    if (!stream || !pattern) return -1;
    std::rewind(stream);
    char piece[LOADITEM_PIECE + 1];
    for (;;) {
        long at = std::ftell(stream);
        if (at < 0 || !std::fgets(piece, sizeof piece, stream)) return -1;
        // The piece's own offset plus the place within it: a match at index 3 of a piece starting
        // at 158 gives 161.
        if (const char* match = std::strstr(piece, pattern)) return (int32_t)(at + (match - piece));
    }
}

int16_t Load_Item(FILE* stream, const char* key, int16_t* values, int16_t n)
{
    int32_t at = fstr(stream, key);
    if (at < 0) return 0;
    // fstr leaves the stream after the piece that matched, so go back to the key. The line is then
    // read from the key on, and values beyond LOADITEM_PIECE characters from there are not seen.
    if (std::fseek(stream, at, SEEK_SET) != 0) return 0;
    char line[LOADITEM_PIECE + 1];
    if (!std::fgets(line, sizeof line, stream)) return 0;
    int16_t count = 0;
    const char* separator = std::strchr(line, '=');
    for (int16_t i = 0; i < n && separator; ++i) {
        // The slot follows the position, not the count: "=5,,7" sets values[0] and values[2],
        // leaves values[1] alone and counts 2.
        if (ParseInt16(separator + 1, &values[i])) ++count;
        separator = std::strchr(separator + 1, ',');
    }
    return count;
}
