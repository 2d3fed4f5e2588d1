// A bounded reader: a cursor over a file's bytes that cannot run past the end
// (it yields 0 there and remembers that it did), so a damaged header can
// never make a reader touch memory outside its buffer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <cstdio>

enum class FileLoad { Ok, OpenFailed, ReadFailed };

// Every file the program reads is opened through these: without waiting (a
// FIFO or a device in place of a file is refused at once, never read), and
// only when it is a regular file. -1 / nullptr otherwise, with errno set
// (EISDIR for a directory, EINVAL for any other file that is not regular:
// a device, a pipe, a socket). The descriptor or stream is in
// ordinary blocking mode once returned.
int OpenRegularFile(const char* path);
// The same, with the file's size.
int OpenRegularFile(const char* path, uint64_t& size);
FILE* OpenRegularStream(const char* path, const char* mode = "rb");

// Up to n bytes from offset of an open file into out, as many as there are
// (got); false on a read error.
bool ReadFileAt(int fd, uint8_t* out, size_t n, uint64_t offset, size_t& got);

// The directory of the running executable ("" when the system does not say),
// where the program finds what is installed beside it.
std::string ExecutableDir();

// A whole file's bytes, read into a buffer of its own when it is opened:
// the file is never mapped, so another process that truncates or rewrites
// it meanwhile cannot fault the reader (a mapped page past the new end
// raises SIGBUS) or change the bytes under it. Large files get a buffer
// that the kernel may back with huge pages. A directory or any other
// non-regular file is OpenFailed (never waited on, as a pipe would be).
class InputFile {
public:
    InputFile() = default;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();
    FileLoad Open(const char* path);
    const uint8_t* Data() const { return data_; }
    size_t Size() const { return size_; }

private:
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
    bool mapped_ = false;  // data_ is an anonymous mapping of capacity_ bytes
    void Release();
    bool Reserve(size_t capacity);
};

struct BoundedReader {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    bool overrun = false;  // a read went past the end

    BoundedReader() = default;
    BoundedReader(const uint8_t* d, size_t n) : data(d), size(n) {}
    explicit BoundedReader(const std::vector<uint8_t>& v) : data(v.data()), size(v.size()) {}

    bool AtEnd() const { return pos >= size; }
    size_t Remaining() const { return pos < size ? size - pos : 0; }
    void Seek(size_t offset) { pos = offset; }
    void Skip(size_t n) { pos = n > Remaining() ? (pos > size ? pos : size) : pos + n; }

    uint8_t Byte()
    {
        if (pos >= size) {
            overrun = true;
            return 0;
        }
        return data[pos++];
    }
    uint16_t Le16()
    {
        uint16_t lo = Byte();
        return (uint16_t)(lo | (Byte() << 8));
    }
    uint16_t Be16()
    {
        uint16_t hi = Byte();
        return (uint16_t)((hi << 8) | Byte());
    }
    uint32_t Le32()
    {
        uint32_t lo = Le16();
        return lo | ((uint32_t)Le16() << 16);
    }
    uint32_t Be32()
    {
        uint32_t hi = Be16();
        return (hi << 16) | Be16();
    }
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
