#include "plugin/movie/block_reader.h"

#include "plugin/movie/riff_read.h"

namespace {

constexpr std::uint32_t kPageSize = 4096;

} // namespace

bool OpenBlockReader(BlockReader* blocks, HMMIO reader, std::uint64_t fileLength)
{
    *blocks = { reader, fileLength, reinterpret_cast<unsigned char*>(HostNewPtr(kReaderBlockSize)), 0, 0 };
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
        && blocks->blockLength - (position - blocks->blockStart) >= count)
        return blocks->block + (position - blocks->blockStart);
    if (count > kReaderBlockSize || position > blocks->fileLength || blocks->fileLength - position < count)
        return nullptr;
    // A read far past the last block holds one header: a page is enough,
    // unless more is asked for.
    const std::uint64_t blockEnd = blocks->blockStart + blocks->blockLength;
    std::uint32_t size = position > blockEnd && position - blockEnd > kReaderBlockSize ? kPageSize : kReaderBlockSize;
    if (size < count)
        size = kReaderBlockSize;
    blocks->blockStart = position;
    blocks->blockLength = ReadBytesAt(blocks->reader, position, blocks->block, size);
    return blocks->blockLength >= count ? blocks->block : nullptr;
}
