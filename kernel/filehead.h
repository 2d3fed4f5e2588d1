// Reading the start of a file, for readers whose largest possible image needs
// only a bounded prefix: a huge file costs no more memory than that prefix.
#pragma once
#include "kernel/inputfile.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Any reader of ours needs at most this much: a 32767-byte header and 1024
// rows of 32767 16-bit samples.
constexpr size_t FILEHEAD_LIMIT = 72u << 20;

// At most limit bytes from the start of the file, opened for reading only.
// A directory or any other non-regular file is OpenFailed.
FileLoad LoadFileHead(const char* path, size_t limit, std::vector<uint8_t>& bytes);

// At most limit bytes, and no more than the file's own header says it
// takes: the first `head` bytes are read, `extent` tells from them how many
// the whole picture needs (a header it cannot parse: any number, the
// decoder refuses it), and only those are read. A huge tail after a
// picture costs nothing.
FileLoad LoadFileExtent(const char* path, size_t head, size_t (*extent)(const uint8_t* data, size_t size),
                        std::vector<uint8_t>& bytes, size_t limit = FILEHEAD_LIMIT);
