// Reads of small pieces of a movie file (chunk headers, index entries) served
// from 1 MB blocks, so that walking a file of many small chunks costs one
// read for many of them. Where the pieces lie kilobytes apart (a capture's
// frames), a block would hold little but media data: the reader then reads a
// page at a time, and goes back to blocks when the pieces crowd again.
#pragma once

#include "host/zelminfo.h"
#include "platform/mmsystem/mmio.h"

#include <cstdint>

struct BlockReader {
    HMMIO reader;
    std::uint64_t fileLength;
    unsigned char* block;
    std::uint64_t blockStart;
    std::uint32_t blockLength;
    std::uint32_t served; // pieces the current block has given
    bool pages; // reading a page at a time
};

inline constexpr std::uint32_t kReaderBlockSize = 1 << 20;

// Gets the block; false when it cannot be had.
bool OpenBlockReader(BlockReader* blocks, HMMIO reader, std::uint64_t fileLength);
void CloseBlockReader(BlockReader* blocks);

// The `count` bytes (at most kReaderBlockSize) at `position`; null when the
// file does not hold them all.
const unsigned char* BlockBytesAt(BlockReader* blocks, std::uint64_t position, std::uint32_t count);
