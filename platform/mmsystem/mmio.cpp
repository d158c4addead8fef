// The RIFF reader. It keeps its own 64-bit position and seeks the file before
// every read, so the file handle under it may be moved by others in between.
// Small reads (chunk headers, stream headers) go through a read-ahead buffer, so
// walking a file of many small chunks does not cost a system call per header;
// large reads go straight into the caller's memory.

#include "platform/mmsystem/mmio.h"

#include "platform/kernel/file.h"
#include "platform/kernel/handle_table.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace {

// Positions stay far below the 64-bit limit so that a position plus a 32-bit
// length plus a header never wraps.
constexpr std::uint64_t kLargestPosition = std::uint64_t { 1 } << 62;
constexpr std::uint64_t kLargestNarrowPosition = 0xFFFFFFFFu;
constexpr std::size_t kReadAheadSize = 4096;

struct Reader {
    HFILE file = HFILE_ERROR;
    bool ownsFile = false; // opened by name: closed with the reader
    std::uint64_t position = 0;

    std::unique_ptr<char[]> readAhead = std::make_unique<char[]>(kReadAheadSize);
    std::uint64_t readAheadStart = 0;
    std::size_t readAheadLength = 0;
};

struct ReaderTable {
    std::mutex mutex;
    std::map<HMMIO, std::unique_ptr<Reader>> readers;
    // The lowest free handle is given out.
    platform::HandleNumbering<HMMIO> handles { { 1, UINT16_MAX, 1, platform::HandleReuse::LowestFree } };

    // 0 when every handle is taken.
    HMMIO add(std::unique_ptr<Reader> reader)
    {
        HMMIO handle = handles.pick([this](HMMIO candidate) { return readers.contains(candidate); });
        if (handle != 0)
            readers.emplace(handle, std::move(reader));
        return handle;
    }
};

ReaderTable& table()
{
    static ReaderTable instance;
    return instance;
}

// Readers are used by one thread at a time; the table lock only guards the map.
Reader* findReader(HMMIO handle)
{
    auto& t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.readers.find(handle);
    return it == t.readers.end() ? nullptr : it->second.get();
}

// Reads straight from the file at `position`: the byte count, or -1. The seek
// fails only for a handle that is not open, and then the read fails as well.
LONG readFile(Reader& reader, std::uint64_t position, char* buffer, LONG count)
{
    _llseeki64(reader.file, static_cast<std::int64_t>(position), FILE_BEGIN);
    return _hread(reader.file, buffer, count);
}

LONG readAt(Reader& reader, char* buffer, LONG count)
{
    const std::uint64_t position = reader.position;
    // Nothing beyond the largest position can be addressed.
    if (position > kLargestPosition)
        return 0;
    if (static_cast<std::size_t>(count) > kReadAheadSize)
        return readFile(reader, position, buffer, count);

    const std::uint64_t bufferEnd = reader.readAheadStart + reader.readAheadLength;
    const bool inBuffer = position >= reader.readAheadStart && position <= bufferEnd
        && bufferEnd - position >= static_cast<std::uint64_t>(count);
    if (!inBuffer) {
        LONG got = readFile(reader, position, reader.readAhead.get(), static_cast<LONG>(kReadAheadSize));
        if (got < 0) {
            reader.readAheadLength = 0;
            return -1;
        }
        reader.readAheadStart = position;
        reader.readAheadLength = static_cast<std::size_t>(got);
    }
    const std::uint64_t available = reader.readAheadStart + reader.readAheadLength - position;
    const std::size_t n = static_cast<std::uint64_t>(count) < available ? static_cast<std::size_t>(count)
                                                                        : static_cast<std::size_t>(available);
    std::memcpy(buffer, reader.readAhead.get() + (position - reader.readAheadStart), n);
    return static_cast<LONG>(n);
}

DWORD readLittleEndian32(const unsigned char* bytes)
{
    return static_cast<DWORD>(bytes[0]) | (static_cast<DWORD>(bytes[1]) << 8) | (static_cast<DWORD>(bytes[2]) << 16)
        | (static_cast<DWORD>(bytes[3]) << 24);
}

bool matches(UINT flags, const MMCKINFO& wanted, FOURCC ckid, FOURCC type)
{
    if (flags & MMIO_FINDRIFF)
        return ckid == FOURCC_RIFF && type == wanted.fccType;
    if (flags & MMIO_FINDLIST)
        return ckid == FOURCC_LIST && type == wanted.fccType;
    if (flags & MMIO_FINDCHUNK)
        return ckid == wanted.ckid;
    return true;
}

} // namespace

HMMIO mmioOpen(LPSTR fileName, MMIOINFO* info, DWORD flags)
{
    auto fail = [info](UINT error) -> HMMIO {
        if (info)
            info->wErrorRet = error;
        return 0;
    };
    if ((flags & (MMIO_WRITE | MMIO_READWRITE)) != 0)
        return fail(MMIOERR_CANNOTWRITE);
    if (info && (info->fccIOProc != 0 || info->pIOProc != nullptr))
        return fail(MMIOERR_CANNOTOPEN);

    auto reader = std::make_unique<Reader>();
    if (fileName) {
        reader->file = _lopen(fileName, OF_READ);
        if (reader->file == HFILE_ERROR)
            return fail(MMIOERR_FILENOTFOUND);
        reader->ownsFile = true;
    } else {
        if (!info)
            return fail(MMIOERR_CANNOTOPEN);
        reader->file = static_cast<HFILE>(static_cast<std::int32_t>(info->adwInfo[0]));
    }

    // The reader starts where the file handle stands.
    std::int64_t start = _llseeki64(reader->file, 0, FILE_CURRENT);
    if (start == -1 && !reader->ownsFile)
        return fail(MMIOERR_CANNOTOPEN);
    reader->position = start < 0 ? 0 : static_cast<std::uint64_t>(start);

    const HFILE file = reader->file;
    const bool ownsFile = reader->ownsFile;
    HMMIO handle = 0;
    {
        auto& t = table();
        std::lock_guard lock(t.mutex);
        handle = t.add(std::move(reader));
    }
    if (handle == 0) {
        if (ownsFile)
            _lclose(file);
        return fail(MMIOERR_OUTOFMEMORY);
    }
    if (info) {
        info->wErrorRet = 0;
        info->hmmio = handle;
    }
    return handle;
}

MMRESULT mmioClose(HMMIO handle, UINT flags)
{
    std::unique_ptr<Reader> reader;
    {
        auto& t = table();
        std::lock_guard lock(t.mutex);
        auto it = t.readers.find(handle);
        if (it == t.readers.end())
            return MMSYSERR_INVALHANDLE;
        reader = std::move(it->second);
        t.readers.erase(it);
    }
    if (reader->ownsFile || (flags & MMIO_FHOPEN) == 0)
        _lclose(reader->file);
    return MMSYSERR_NOERROR;
}

namespace {

std::int64_t seekReader(HMMIO handle, std::int64_t offset, int origin, std::uint64_t largest)
{
    Reader* reader = findReader(handle);
    if (!reader)
        return -1;
    std::int64_t base = 0;
    switch (origin) {
    case SEEK_SET:
        break;
    case SEEK_CUR:
        base = static_cast<std::int64_t>(reader->position);
        break;
    case SEEK_END: {
        std::int64_t end = _llseeki64(reader->file, 0, FILE_END);
        if (end == -1)
            return -1;
        base = end;
        break;
    }
    default:
        return -1;
    }
    // The base is at most 2^62 or a file's length; a distance that would
    // overflow the sum lies outside every file.
    if ((offset > 0 && base > INT64_MAX - offset) || (offset < 0 && base < INT64_MIN - offset))
        return -1;
    const std::int64_t target = base + offset;
    if (target < 0 || static_cast<std::uint64_t>(target) > largest)
        return -1;
    reader->position = static_cast<std::uint64_t>(target);
    return target;
}

} // namespace

LONG mmioSeek(HMMIO handle, LONG offset, int origin)
{
    // From the start the offset is an unsigned 32-bit position.
    const std::int64_t distance = origin == SEEK_SET ? static_cast<std::int64_t>(static_cast<DWORD>(offset)) : offset;
    const std::int64_t target = seekReader(handle, distance, origin, kLargestNarrowPosition);
    return target < 0 ? -1 : static_cast<LONG>(static_cast<DWORD>(target));
}

std::int64_t mmioSeeki64(HMMIO handle, std::int64_t offset, int origin)
{
    return seekReader(handle, offset, origin, kLargestPosition);
}

LONG mmioRead(HMMIO handle, HPSTR buffer, LONG count)
{
    Reader* reader = findReader(handle);
    if (!reader || count < 0 || (count > 0 && !buffer))
        return -1;
    if (count == 0)
        return 0;
    LONG got = readAt(*reader, buffer, count);
    if (got > 0)
        reader->position += static_cast<std::uint64_t>(got);
    return got;
}

MMRESULT mmioDescend(HMMIO handle, MMCKINFO* chunk, const MMCKINFO* parent, UINT flags)
{
    Reader* reader = findReader(handle);
    if (!reader)
        return MMSYSERR_INVALHANDLE;
    if (!chunk)
        return MMIOERR_CHUNKNOTFOUND;

    // Everything is computed in 64 bits: a chunk with a length near 4 GB must
    // not wrap around to an earlier position.
    const std::uint64_t limit = parent ? mmioDataEnd(*parent) : kLargestPosition;
    const MMCKINFO wanted = *chunk;

    // Each pass steps forward by at least one 8-byte header, and positions never
    // pass the largest one, so the search ends.
    for (;;) {
        const std::uint64_t start = reader->position;
        if (limit < 8 || start > limit - 8)
            return MMIOERR_CHUNKNOTFOUND;

        unsigned char header[8];
        LONG got = mmioRead(handle, reinterpret_cast<HPSTR>(header), sizeof header);
        if (got < 0)
            return MMIOERR_CANNOTREAD;
        if (got != static_cast<LONG>(sizeof header))
            return MMIOERR_CHUNKNOTFOUND;
        const FOURCC ckid = readLittleEndian32(header);
        const DWORD cksize = readLittleEndian32(header + 4);
        const std::uint64_t dataOffset = start + 8;
        // Four zero bytes are no chunk's name: what follows is a hole or
        // padding, not chunks, and stepping through it eight bytes at a time
        // could take a whole file's worth of reads.
        if (ckid == 0)
            return MMIOERR_CHUNKNOTFOUND;

        FOURCC type = 0;
        const bool hasType = ckid == FOURCC_RIFF || ckid == FOURCC_LIST;
        if (hasType) {
            // The type belongs to the header: it must lie inside the parent too.
            unsigned char typeBytes[4];
            if (limit - dataOffset < sizeof typeBytes)
                return MMIOERR_CHUNKNOTFOUND;
            got = mmioRead(handle, reinterpret_cast<HPSTR>(typeBytes), sizeof typeBytes);
            if (got < 0)
                return MMIOERR_CANNOTREAD;
            if (got != static_cast<LONG>(sizeof typeBytes))
                return MMIOERR_CHUNKNOTFOUND;
            type = readLittleEndian32(typeBytes);
        }

        if (matches(flags, wanted, ckid, type)) {
            chunk->ckid = ckid;
            chunk->cksize = cksize;
            chunk->fccType = type;
            chunk->dwDataOffset = static_cast<DWORD>(dataOffset);
            chunk->dwDataOffsetHigh = static_cast<DWORD>(dataOffset >> 32);
            chunk->dwFlags = 0;
            reader->position = dataOffset + (hasType ? 4 : 0);
            return MMSYSERR_NOERROR;
        }

        const std::uint64_t next = dataOffset + cksize + (cksize & 1);
        if (next > kLargestPosition)
            return MMIOERR_CHUNKNOTFOUND;
        reader->position = next;
    }
}

MMRESULT mmioAscend(HMMIO handle, MMCKINFO* chunk, UINT /*flags*/)
{
    Reader* reader = findReader(handle);
    if (!reader)
        return MMSYSERR_INVALHANDLE;
    if (!chunk)
        return MMIOERR_CANNOTSEEK;
    // The end may lie past the end of the file, as a seek there may.
    const std::uint64_t end = mmioDataEnd(*chunk) + (chunk->cksize & 1);
    if (end > kLargestPosition)
        return MMIOERR_CANNOTSEEK;
    reader->position = end;
    return MMSYSERR_NOERROR;
}

namespace platform {

std::size_t openMmioCount()
{
    auto& t = table();
    std::lock_guard lock(t.mutex);
    return t.readers.size();
}

} // namespace platform
