#include "plugin/movie/block_reader.h"

#include "plugin/movie/riff_read.h"

namespace {

constexpr std::uint32_t kPageSize = 4096;
// A block that gave fewer pieces than this held mostly media data (pieces
// more than 16 KB apart on average, where a page read costs less than the bytes between
// them); a page that gave this many lies among small chunks.
constexpr std::uint32_t kSparseBlock = 64;
constexpr std::uint32_t kDensePage = 3;

} // namespace

bool OpenBlockReader(BlockReader* blocks, HMMIO reader, std::uint64_t fileLength)
{
    *blocks = { reader, fileLength, reinterpret_cast<unsigned char*>(HostNewPtr(kReaderBlockSize)), 0, 0, 0, false };
    return blocks->block != nullptr;
}

void CloseBlockReader(BlockReader* blocks)
{
    if (blocks->block)
        HostDisposePtr(reinterpret_cast<Ptr>(blocks->block));
    blocks->block = nullptr;
}

const unsigned char* BlockBytesAt(BlockReader* blocks, std::uint64_t position, std::uint32_t count)
{
    if (position >= blocks->blockStart && position - blocks->blockStart <= blocks->blockLength
        && blocks->blockLength - (position - blocks->blockStart) >= count) {
        ++blocks->served;
        return blocks->block + (position - blocks->blockStart);
    }
    if (count > kReaderBlockSize || position > blocks->fileLength || blocks->fileLength - position < count)
        return nullptr;
    if (!blocks->pages && blocks->blockLength == kReaderBlockSize && blocks->served < kSparseBlock)
        blocks->pages = true;
    else if (blocks->pages && blocks->served >= kDensePage)
        blocks->pages = false;
    // A read far past the last block holds one header: a page is enough.
    const std::uint64_t blockEnd = blocks->blockStart + blocks->blockLength;
    const bool far = position > blockEnd && position - blockEnd > kReaderBlockSize;
    std::uint32_t size = blocks->pages || far ? kPageSize : kReaderBlockSize;
    if (size < count)
        size = kReaderBlockSize;
    blocks->served = 1;
    blocks->blockStart = position;
    blocks->blockLength = ReadBytesAt(blocks->reader, position, blocks->block, size);
    return blocks->blockLength >= count ? blocks->block : nullptr;
}
