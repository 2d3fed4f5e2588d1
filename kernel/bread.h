// A bounded reader: a cursor over a file's bytes that cannot run past the end
// (it yields 0 there and remembers that it did), so a damaged header can
// never make a reader touch memory outside its buffer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

enum class FileLoad { Ok, OpenFailed, ReadFailed };

// Reads the whole file, opened for reading only. A directory or any other
// non-regular file is OpenFailed.
FileLoad LoadWholeFile(const char* path, std::vector<uint8_t>& bytes);

// A whole file mapped for reading only (no copy: the fastest way to get a
// large file's bytes), or read into memory where it cannot be mapped. A
// directory or any other non-regular file is OpenFailed.
class MappedFile {
public:
    MappedFile() = default;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();
    FileLoad Open(const char* path);
    const uint8_t* Data() const { return data_; }
    size_t Size() const { return size_; }

private:
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    void* map_ = nullptr;
    std::vector<uint8_t> copy_;
};

struct BoundedReader {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    bool overrun = false;   // a read went past the end

    BoundedReader() = default;
    BoundedReader(const uint8_t* d, size_t n) : data(d), size(n) {}
    explicit BoundedReader(const std::vector<uint8_t>& v) : data(v.data()), size(v.size()) {}

    bool AtEnd() const { return pos >= size; }
    size_t Remaining() const { return pos < size ? size - pos : 0; }
    void Seek(size_t offset) { pos = offset; }
    void Skip(size_t n) { pos = n > Remaining() ? (pos > size ? pos : size) : pos + n; }

    uint8_t Byte()
    {
        if (pos >= size) { overrun = true; return 0; }
        return data[pos++];
    }
    uint16_t Le16() { uint16_t lo = Byte(); return (uint16_t)(lo | (Byte() << 8)); }
    uint16_t Be16() { uint16_t hi = Byte(); return (uint16_t)((hi << 8) | Byte()); }
    uint32_t Le32() { uint32_t lo = Le16(); return lo | ((uint32_t)Le16() << 16); }
    uint32_t Be32() { uint32_t hi = Be16(); return (hi << 16) | Be16(); }
    // Copies up to n bytes; returns how many were there.
    size_t Read(uint8_t* out, size_t n)
    {
        size_t k = n < Remaining() ? n : Remaining();
        for (size_t i = 0; i < k; ++i) out[i] = data[pos + i];
        pos += k;
        if (k < n) overrun = true;
        return k;
    }
};
