/*
 * Turns a tree of chunks into the bytes of an AVI file and supplies ready-made headers, formats
 * and whole movies to fill that tree. A MoviePlan goes through buildMovie to become a Chunk tree,
 * and serialize walks the tree recursively into a ByteWriter. Sizes are computed from the tree
 * when it is written, so edits made before that are picked up. The size, write and offset
 * functions share one layout rule (header, content, optional pad byte) and must change together.
 * TempFile puts the result on disk for code that needs a path.
 */
#include "tests/support/avi_writer.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace avi {

ByteWriter& ByteWriter::u8(std::uint8_t value)
{
    bytes_.push_back(value);
    return *this;
}

// Low byte first. u32 builds on this by sending its low half first, so 0x11223344 comes out as 44
// 33 22 11.
ByteWriter& ByteWriter::u16(std::uint16_t value)
{
    u8(static_cast<std::uint8_t>(value));
    return u8(static_cast<std::uint8_t>(value >> 8));
}

ByteWriter& ByteWriter::u32(std::uint32_t value)
{
    u16(static_cast<std::uint16_t>(value));
    return u16(static_cast<std::uint16_t>(value >> 16));
}

ByteWriter& ByteWriter::fourcc(std::string_view code)
{
    // Checked before anything is appended, so a bad code leaves the buffer as it was.
    if (code.size() != 4)
        throw std::invalid_argument("a four-character code needs 4 characters: " + std::string(code));
    for (char c : code)
        u8(static_cast<std::uint8_t>(c));
    return *this;
}

ByteWriter& ByteWriter::bytes(std::span<const std::uint8_t> data)
{
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    return *this;
}

ByteWriter& ByteWriter::fill(std::size_t count, std::uint8_t value)
{
    bytes_.insert(bytes_.end(), count, value);
    return *this;
}

FOURCC fourcc(std::string_view code)
{
    if (code.size() != 4)
        throw std::invalid_argument("a four-character code needs 4 characters: " + std::string(code));
    // The first character lands in the lowest byte, so passing this value to ByteWriter::u32 gives
    // the same four bytes as ByteWriter::fourcc.
    return mmioFOURCC(code[0], code[1], code[2], code[3]);
}

namespace {

// Space a chunk takes inside its parent: 8 bytes of header, the content and a pad byte if the
// length is odd. Three data bytes take 8 + 3 + 1 = 12. It uses the true size and not sizeField, so
// a false length field never shifts the computed place of the chunks after it.
std::uint64_t paddedSize(const Chunk& c)
{
    std::uint64_t size = c.trueSize();
    return 8 + size + ((c.pad && (size & 1)) ? 1 : 0);
}

// Only the length field can differ from the real content; the content itself is written in full.
// An id or container type that is not 4 characters long makes fourcc throw, which abandons the
// whole serialization.
void write(const Chunk& c, ByteWriter& out)
{
    out.fourcc(c.id).u32(c.writtenSize());
    if (c.isContainer()) {
        out.fourcc(c.type);
        for (const Chunk& child : c.children)
            write(child, out);
    } else {
        out.bytes(c.data);
    }
    if (c.pad && (c.trueSize() & 1))
        out.u8(0);
}

bool matches(const Chunk& c, std::string_view idOrType)
{
    // The ids "RIFF" and "LIST" are never matched themselves; a container is reached only through
    // its type, such as "movi".
    return c.isContainer() ? c.type == idOrType : c.id == idOrType;
}

Chunk* findIn(Chunk& c, std::string_view idOrType, int& n)
{
    // The counter is shared by reference across the recursion and drops only on a match, because
    // && skips the decrement otherwise. With n = 1, the first match lowers it to 0 and the second
    // is returned. A parent is tested before its children.
    if (matches(c, idOrType) && n-- == 0)
        return &c;
    for (Chunk& child : c.children)
        if (Chunk* found = findIn(child, idOrType, n))
            return found;
    return nullptr;
}

// Visits chunks in the same order as findIn, so the same name and n lead to the same chunk, while
// base carries the position of the current header.
std::optional<std::size_t> offsetIn(const Chunk& c, std::string_view idOrType, int& n, std::size_t base)
{
    if (matches(c, idOrType) && n-- == 0)
        return base;
    // Children start after the 8-byte header and the 4-byte type.
    std::size_t position = base + 12;
    for (const Chunk& child : c.children) {
        if (auto found = offsetIn(child, idOrType, n, position))
            return found;
        position += paddedSize(child);
    }
    return std::nullopt;
}

} // namespace

std::uint32_t Chunk::trueSize() const
{
    if (!isContainer())
        return static_cast<std::uint32_t>(data.size());
    // The 4 bytes of the type count as content, but the container's own header does not. A list
    // holding one 3-byte chunk has size 4 + 12 = 16.
    std::uint64_t size = 4;
    for (const Chunk& child : children)
        size += paddedSize(child);
    return static_cast<std::uint32_t>(size);
}

std::uint32_t Chunk::writtenSize() const
{
    // Tests whether a size was set, not its value, so an explicit 0 is written as 0.
    return sizeField ? *sizeField : trueSize();
}

Chunk& Chunk::withSize(std::uint32_t size)
{
    sizeField = size;
    return *this;
}

Chunk& Chunk::withoutPad()
{
    pad = false;
    return *this;
}

Chunk& Chunk::add(Chunk child)
{
    // Growing the vector can move the existing children, so pointers obtained from find may dangle
    // after an add. The return value is the parent, which lets calls be chained to add siblings.
    children.push_back(std::move(child));
    return *this;
}

Chunk* Chunk::find(std::string_view idOrType, int n)
{
    return findIn(*this, idOrType, n);
}

Chunk chunk(std::string_view id, Bytes data)
{
    Chunk c;
    c.id = std::string(id);
    c.data = std::move(data);
    return c;
}

Chunk list(std::string_view type, std::vector<Chunk> children)
{
    Chunk c;
    c.id = "LIST";
    c.type = std::string(type);
    c.children = std::move(children);
    return c;
}

Chunk riff(std::string_view form, std::vector<Chunk> children)
{
    Chunk c = list(form, std::move(children));
    // Replaces the "LIST" id set by list(); both ids make isContainer() true, so the rest of the
    // layout is the same.
    c.id = "RIFF";
    return c;
}

Chunk junk(std::size_t length)
{
    return chunk("JUNK", Bytes(length, 0));
}

Bytes serialize(const Chunk& c)
{
    ByteWriter out;
    write(c, out);
    return out.take();
}

// The chunks follow one another with no enclosing header.
Bytes serialize(const std::vector<Chunk>& chunks)
{
    ByteWriter out;
    for (const Chunk& c : chunks)
        write(c, out);
    return out.take();
}

Bytes truncated(Bytes bytes, std::size_t length)
{
    // A length beyond the end leaves the bytes alone; without this test resize would add zeros.
    if (length < bytes.size())
        bytes.resize(length);
    return bytes;
}

std::optional<std::size_t> offsetOf(const Chunk& root, std::string_view idOrType, int n, std::size_t base)
{
    // n is this function's own copy, so the countdown in offsetIn does not reach the caller.
    return offsetIn(root, idOrType, n, base);
}

MainAVIHeader mainHeader(std::uint32_t streams, std::uint32_t totalFrames, std::uint32_t width, std::uint32_t height,
                         std::uint32_t microSecPerFrame)
{
    // Fields not assigned below stay zero. The index flag is set for every header, whatever the
    // plan's withIndex says.
    MainAVIHeader h {};
    h.dwMicroSecPerFrame = microSecPerFrame;
    h.dwMaxBytesPerSec = 150000;
    h.dwFlags = 0x10; // has an index
    h.dwTotalFrames = totalFrames;
    h.dwStreams = streams;
    h.dwSuggestedBufferSize = 4096;
    h.dwWidth = width;
    h.dwHeight = height;
    return h;
}

AVIStreamHeader videoStreamHeader(std::uint32_t rate, std::uint32_t scale, std::uint32_t length,
                                  std::string_view handler)
{
    // dwRate / dwScale is the frame rate, so 15 and 1 mean 15 frames per second, and dwLength then
    // counts frames. dwSampleSize stays 0, the AVI convention for samples that vary in size.
    AVIStreamHeader h {};
    h.fccType = fourcc("vids");
    h.fccHandler = fourcc(handler);
    h.dwScale = scale;
    h.dwRate = rate;
    h.dwLength = length;
    h.dwSuggestedBufferSize = 4096;
    h.dwQuality = 10000;
    return h;
}

AVIStreamHeader audioStreamHeader(std::uint32_t samplesPerSec, std::uint32_t length, std::uint32_t sampleSize)
{
    AVIStreamHeader h {};
    h.fccType = fourcc("auds");
    // A scale of 1 makes the rate samples per second, so length is counted in samples.
    h.dwScale = 1;
    h.dwRate = samplesPerSec;
    h.dwLength = length;
    h.dwSuggestedBufferSize = 4096;
    h.dwQuality = 10000;
    h.dwSampleSize = sampleSize;
    return h;
}

Bytes bitmapInfoHeader(std::int32_t width, std::int32_t height, std::uint16_t bitCount, std::string_view compression)
{
    // Rows are rounded up to a multiple of 4 bytes. A width of 5 at 24 bits is 120 bits: (120 +
    // 31) / 32 = 4 units, times 4 = 16 bytes, where the pixels alone need 15.
    const std::uint32_t rowBytes = (static_cast<std::uint32_t>(width) * bitCount + 31) / 32 * 4;
    return ByteWriter()
        .u32(40)
        .u32(static_cast<std::uint32_t>(width))
        .u32(static_cast<std::uint32_t>(height))
        .u16(1)
        .u16(bitCount)
        .u32(compression.empty() ? 0 : fourcc(compression))
        .u32(rowBytes * static_cast<std::uint32_t>(height))
        .u32(0)
        .u32(0)
        .u32(0)
        .u32(0)
        .take();
}

Bytes waveFormat(std::uint16_t tag, std::uint16_t channels, std::uint32_t samplesPerSec, std::uint16_t bitsPerSample,
                 Bytes extra)
{
    // Sample bits are rounded up to whole bytes before multiplying: 12 bits in stereo give 2 * 2 =
    // 4 bytes per block.
    const auto blockAlign = static_cast<std::uint16_t>(channels * ((bitsPerSample + 7) / 8));
    ByteWriter out;
    out.u16(tag).u16(channels).u32(samplesPerSec).u32(samplesPerSec * blockAlign).u16(blockAlign).u16(bitsPerSample);
    // A tag other than 1 gets the size field even when there are no extra bytes, and the field is
    // then 0.
    if (tag != 1 || !extra.empty())
        out.u16(static_cast<std::uint16_t>(extra.size())).bytes(extra);
    return out.take();
}

IndexEntry indexEntry(std::string_view ckid, std::uint32_t flags, std::uint32_t offset, std::uint32_t length)
{
    return { fourcc(ckid), flags, offset, length };
}

Bytes indexBytes(std::span<const IndexEntry> entries)
{
    ByteWriter out;
    // Fields are written one by one, 16 bytes per entry, so the result does not depend on how the
    // struct is laid out in memory.
    for (const IndexEntry& e : entries)
        out.u32(e.ckid).u32(e.dwFlags).u32(e.dwChunkOffset).u32(e.dwChunkLength);
    return out.take();
}

StreamPlan videoStream(std::uint32_t frames, std::uint32_t rate, std::int32_t width, std::int32_t height)
{
    return { videoStreamHeader(rate, 1, frames), bitmapInfoHeader(width, height, 24, "cvid"), {} };
}

StreamPlan audioStream(std::uint32_t samples, std::uint32_t samplesPerSec)
{
    // Mono at 8 bits is one byte per sample, which matches the sample size of 1 and lets a chunk's
    // byte length serve as its sample count.
    return { audioStreamHeader(samplesPerSec, samples, 1), waveFormat(1, 1, samplesPerSec, 8), {} };
}

MoviePlan normalMovie(int frames)
{
    MoviePlan plan;
    const auto count = static_cast<std::uint32_t>(frames);
    // Being odd, this length gives each audio chunk a pad byte, so normal movies also exercise
    // padding.
    constexpr std::uint32_t kSamplesPerFrame = 735; // 11025 Hz at 15 frames per second
    plan.header = mainHeader(2, count);
    plan.streams = { videoStream(count), audioStream(count * kSamplesPerFrame) };
    for (int i = 0; i < frames; ++i) {
        const bool key = i % 10 == 0;
        // Keyframes start at 2000 bytes and delta frames stay between 300 and 799. Frame 1 gets
        // 337; frame 14 gets 300 + 518 % 500 = 318. The lengths depend only on the frame number,
        // so every run builds the same movie.
        const auto length = static_cast<std::uint32_t>(key ? 2000 + i : 300 + (i * 37) % 500);
        plan.frames.push_back({ 0, "dc", length, key });
        plan.frames.push_back({ 1, "wb", kSamplesPerFrame, true });
    }
    return plan;
}

Chunk buildMovie(const MoviePlan& plan)
{
    Chunk header = list("hdrl", { chunk("avih", bytesOf(plan.header)) });
    for (const StreamPlan& stream : plan.streams) {
        Chunk streamList = list("strl");
        // A missing header or format leaves out the whole chunk instead of writing an empty one,
        // and strh comes before strf when both are there.
        if (stream.header)
            streamList.add(chunk("strh", bytesOf(*stream.header)));
        if (stream.format)
            streamList.add(chunk("strf", *stream.format));
        for (const Chunk& extra : stream.extra)
            streamList.add(extra);
        header.add(std::move(streamList));
    }

    Chunk movie = list("movi");
    std::vector<IndexEntry> generated;
    std::uint32_t offset = 4; // from the `movi` type to the first chunk header
    // Each frame is filled with the next byte value, wrapping after 255, so neighbouring chunks
    // can be told apart by content.
    std::uint8_t pattern = 0;
    for (const Frame& frame : plan.frames) {
        char id[5];
        // Two hex digits, two characters of the kind and the terminator fill the 5 bytes: stream
        // 10 with "dc" gives "0Adc". A longer kind is cut; a shorter one gives a short id, and
        // indexEntry below throws on it.
        std::snprintf(id, sizeof id, "%02X%.2s", frame.stream & 0xFF, frame.kind.c_str());
        movie.add(chunk(id, Bytes(frame.length, pattern++)));
        generated.push_back(indexEntry(id, frame.key ? AVIIF_KEYFRAME : 0, offset, frame.length));
        // Repeats the rule of paddedSize for these padded chunks. In a normal movie, the 2000-byte
        // first frame puts the next entry at 4 + 8 + 2000 = 2012, and 735 bytes of audio put the
        // third at 2012 + 8 + 735 + 1 = 2756.
        offset += 8 + frame.length + (frame.length & 1);
    }

    Chunk form = riff("AVI ", { std::move(header), std::move(movie) });
    // An index given in the plan replaces the generated one entirely and is not checked against
    // the frames, so it may point anywhere.
    if (plan.withIndex)
        form.add(chunk("idx1", indexBytes(plan.index ? *plan.index : generated)));
    return form;
}

Bytes movieBytes(const MoviePlan& plan)
{
    return serialize(buildMovie(plan));
}

TempFile::TempFile(std::span<const std::uint8_t> bytes, std::string_view suffix)
{
    const char* dir = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/movie_test_XXXXXX" + std::string(suffix);
    // mkstemps replaces the six X characters in place and needs the suffix length to find them, so
    // the path is stored only after the call.
    int fd = mkstemps(pattern.data(), static_cast<int>(suffix.size()));
    if (fd < 0)
        throw std::runtime_error("cannot create a temporary file");
    path_ = pattern;
    std::size_t done = 0;
    // write may accept fewer bytes than asked, so the loop goes on from the first unwritten byte.
    while (done < bytes.size()) {
        ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put <= 0) {
            // The destructor does not run when a constructor throws, so the descriptor and the
            // partial file have to be cleaned up here.
            close(fd);
            std::remove(path_.c_str());
            throw std::runtime_error("cannot write a temporary file");
        }
        done += static_cast<std::size_t>(put);
    }
    close(fd);
}

TempFile::~TempFile()
{
    // The result is ignored, so a test may delete the file itself beforehand.
    std::remove(path_.c_str());
}

} // namespace avi
