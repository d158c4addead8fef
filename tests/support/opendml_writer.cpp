/*
 * Lays out an OpenDML movie and hands it to a sink as positioned writes, so one layout routine
 * fills either a memory buffer or a sparse file. Frames are dealt out to forms first, because the
 * number of forms can decide how much room the super indexes take in the header. List headers are
 * written after their contents, once the lengths are known, and the super indexes come last of
 * all. The sink must therefore accept writes that go back to earlier positions. Of a frame only
 * the chunk header is sent; its data is merely stepped over.
 */
#include "tests/support/opendml_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace avi {

namespace {

// Both index kinds put 24 bytes before their entries: 2 + 1 + 1 + 4 for sizes, types and count, 4
// for the chunk id, and 12 more for the base offset and reserved words.
constexpr std::uint32_t kIndexHeaderSize = 24;

// The low half goes first, as the format is little-endian: 0x100000010 becomes 0x10, then 1.
ByteWriter& u64(ByteWriter& out, std::uint64_t value)
{
    return out.u32(static_cast<std::uint32_t>(value)).u32(static_cast<std::uint32_t>(value >> 32));
}

Bytes header(std::string_view id, std::uint32_t size)
{
    return ByteWriter().fourcc(id).u32(size).take();
}

Bytes listHeader(std::string_view id, std::uint32_t size, std::string_view type)
{
    return ByteWriter().fourcc(id).u32(size).fourcc(type).take();
}

// The mask and the two-character precision keep the id within four characters: stream 10 with kind
// "wb" gives "0Awb".
std::string chunkId(int stream, const std::string& kind)
{
    char id[5];
    std::snprintf(id, sizeof id, "%02X%.2s", stream & 0xFF, kind.c_str());
    return id;
}

std::string indexId(int stream)
{
    char id[5];
    std::snprintf(id, sizeof id, "ix%02X", stream & 0xFF);
    return id;
}

// A chunk as a standard index needs it: dataPosition is absolute and lies past the 8-byte chunk
// header, and length leaves out the pad byte.
struct IndexedChunk {
    std::uint64_t dataPosition;
    std::uint32_t length;
    bool key;
    std::string id;
};

// One standard index as listed by a super index: position is that of the chunk's header, size
// includes those 8 bytes, and duration is the number of chunks indexed.
struct SuperEntry {
    std::uint64_t position;
    std::uint32_t size;
    std::uint32_t duration;
};

} // namespace

OpenDmlLayout writeOpenDml(const OpenDmlPlan& plan, const PositionedSink& sink)
{
    const MoviePlan& movie = plan.movie;
    const auto streamCount = static_cast<int>(movie.streams.size());
    OpenDmlLayout layout;

    // The forms: frames are dealt out in order, a new form beginning once the
    // current one holds formLimit media bytes.
    std::vector<std::vector<std::size_t>> forms(1);
    std::uint64_t inForm = 0;
    for (std::size_t f = 0; f < movie.frames.size(); ++f) {
        // The limit is tested before a frame is added, so a form may overshoot it: with a limit of
        // 100, frames of 60 go two to a form. The empty check keeps a limit of 0 from leaving the
        // first form without frames; each frame then gets its own.
        if (inForm >= plan.formLimit && !forms.back().empty()) {
            forms.emplace_back();
            inForm = 0;
        }
        forms.back().push_back(f);
        inForm += movie.frames[f].length;
    }
    // The room is fixed here because everything after the header list depends on its size. Three
    // slots make 24 + 16 * 3 = 72 bytes.
    const std::uint32_t slots = plan.superIndexSlots ? plan.superIndexSlots : static_cast<std::uint32_t>(forms.size());
    const std::uint32_t indxSize = kIndexHeaderSize + 16 * slots;

    // The header list, with room for each stream's super index.
    ByteWriter hdrl;
    hdrl.fourcc("avih").u32(sizeof(MainAVIHeader)).bytes(bytesOf(movie.header));
    std::vector<std::uint64_t> indxPositions(static_cast<std::size_t>(streamCount));
    // Runs alongside hdrl as the file position of the next strl list, since the sink has received
    // nothing yet.
    std::uint64_t position = 12 + 12; // RIFF header and type, LIST header and type
    position += 8 + sizeof(MainAVIHeader);
    for (int s = 0; s < streamCount; ++s) {
        const StreamPlan& stream = movie.streams[static_cast<std::size_t>(s)];
        ByteWriter strl;
        if (stream.header)
            strl.fourcc("strh").u32(sizeof(AVIStreamHeader)).bytes(bytesOf(*stream.header));
        if (stream.format) {
            strl.fourcc("strf").u32(static_cast<std::uint32_t>(stream.format->size())).bytes(*stream.format);
            // RIFF chunks start on even positions; the pad byte is not counted in the chunk's
            // length.
            if (stream.format->size() & 1)
                strl.u8(0);
        }
        // Position of the indx chunk's header; the 12 covers the LIST header and type that are put
        // before strl below.
        indxPositions[static_cast<std::size_t>(s)] = position + 12 + strl.data().size();
        strl.fourcc("indx").u32(indxSize).fill(indxSize);
        hdrl.fourcc("LIST").u32(static_cast<std::uint32_t>(4 + strl.data().size())).fourcc("strl").bytes(strl.data());
        position += 12 + strl.data().size();
    }
    if (plan.withOpenDmlHeader) {
        std::uint32_t videoFrames = 0;
        for (const Frame& frame : movie.frames)
            videoFrames += frame.stream == 0;
        // The list's length is its type (4), the dmlh header (8) and 248 bytes of data, of which
        // the frame count takes the first 4.
        hdrl.fourcc("LIST").u32(4 + 8 + 248).fourcc("odml").fourcc("dmlh").u32(248).u32(videoFrames).fill(244);
    }
    Bytes head = listHeader("LIST", static_cast<std::uint32_t>(4 + hdrl.data().size()), "hdrl");
    head.insert(head.end(), hdrl.data().begin(), hdrl.data().end());
    // The first 12 bytes are left for the RIFF header, which waits for the first form's length.
    sink(12, head);
    position = 12 + head.size();
    for (const Chunk& chunk : plan.afterHeader) {
        const Bytes bytes = serialize(chunk);
        sink(position, bytes);
        position += bytes.size();
    }

    // The forms one after another: a `movi` list of the frames, then one
    // standard index a stream, and for the first form its `idx1`.
    std::vector<std::vector<SuperEntry>> superEntries(static_cast<std::size_t>(streamCount));
    layout.chunkPositions.assign(movie.frames.size(), 0);
    for (std::size_t form = 0; form < forms.size(); ++form) {
        // The first form also holds the header list already written, so it starts at 0; later ones
        // start where the previous form ended.
        const std::uint64_t formStart = form == 0 ? 0 : position;
        if (form != 0)
            position += 12;
        const std::uint64_t moviStart = position;
        if (form == 0)
            layout.firstMovieList = moviStart;
        position += 12;
        std::vector<std::vector<IndexedChunk>> byStream(static_cast<std::size_t>(streamCount));
        std::vector<IndexEntry> idx1;
        for (std::size_t f : forms[form]) {
            const Frame& frame = movie.frames[f];
            const std::string id = chunkId(frame.stream, frame.kind);
            sink(position, header(id, frame.length));
            layout.chunkPositions[f] = position;
            // A frame of a stream that the header lacks still gets its chunk and idx1 entry, but
            // there is no super index to list it under.
            if (frame.stream >= 0 && frame.stream < streamCount)
                byStream[static_cast<std::size_t>(frame.stream)].push_back({ position + 8, frame.length, frame.key, id });
            // idx1 offsets count from the list's type word to the chunk's header, so the first
            // chunk of a form is at 12 - 8 = 4.
            idx1.push_back(indexEntry(id, frame.key ? AVIIF_KEYFRAME : 0,
                                      static_cast<std::uint32_t>(position - (moviStart + 8)), frame.length));
            position += 8 + frame.length + (frame.length & 1);
        }
        for (int s = 0; s < streamCount; ++s) {
            const auto& chunks = byStream[static_cast<std::size_t>(s)];
            if (chunks.empty())
                continue;
            // Longs per entry: offset and size, plus the second field's offset for two-field
            // video.
            const std::uint16_t longs = plan.twoFields && s == 0 ? 3 : 2;
            ByteWriter ix;
            ix.u16(longs).u8(longs == 3 ? 1 : 0).u8(1).u32(static_cast<std::uint32_t>(chunks.size()))
                .fourcc(chunks.front().id);
            // The list's own position is the base of the entries, which keeps their offsets within
            // 32 bits however far into the file the form lies.
            u64(ix, moviStart).u32(0);
            for (const IndexedChunk& c : chunks) {
                // Unlike in idx1, the offset leads to the data rather than the chunk header: 20
                // for the first chunk.
                const auto offset = static_cast<std::uint32_t>(c.dataPosition - moviStart);
                // The top bit marks a frame that is not a key frame: 1024 bytes become 0x80000400.
                ix.u32(offset).u32(c.length | (c.key ? 0u : 0x80000000u));
                // The second field is put halfway: 1000 bytes at offset 20 give 520.
                if (longs == 3)
                    ix.u32(offset + c.length / 2);
            }
            const auto size = static_cast<std::uint32_t>(ix.data().size());
            Bytes chunk = header(indexId(s), size);
            chunk.insert(chunk.end(), ix.data().begin(), ix.data().end());
            sink(position, chunk);
            // Zero can stand for "not set yet", as the file's first bytes belong to the RIFF
            // header.
            if (layout.firstIndexChunk == 0)
                layout.firstIndexChunk = position;
            superEntries[static_cast<std::size_t>(s)].push_back(
                { position, 8 + size, static_cast<std::uint32_t>(chunks.size()) });
            position += 8 + size;
        }
        sink(moviStart, listHeader("LIST", static_cast<std::uint32_t>(position - moviStart - 8), "movi"));
        if (form == 0 && plan.withIdx1) {
            Bytes index = indexBytes(idx1);
            sink(position, header("idx1", static_cast<std::uint32_t>(index.size())));
            sink(position + 8, index);
            position += 8 + index.size();
        }
        const auto formSize = static_cast<std::uint32_t>(position - formStart - 8);
        sink(formStart, listHeader("RIFF", formSize, form == 0 ? "AVI " : "AVIX"));
        layout.formsLength += formSize;
    }

    // The super indexes, now that the standard indexes have their places.
    for (int s = 0; s < streamCount; ++s) {
        const auto& entries = superEntries[static_cast<std::size_t>(s)];
        ByteWriter indx;
        // With fewer slots than indexes only the first ones are listed: two slots and three forms
        // leave out the third.
        const auto used = static_cast<std::uint32_t>(entries.size() < slots ? entries.size() : slots);
        indx.u16(4).u8(0).u8(0).u32(used).fourcc(chunkId(s, s == 0 ? "dc" : "wb")).u32(0).u32(0).u32(0);
        for (std::uint32_t e = 0; e < used; ++e) {
            u64(indx, entries[e].position).u32(entries[e].size).u32(entries[e].duration);
        }
        // The 8 skips the indx header written earlier, so only the reserved data is replaced.
        sink(indxPositions[static_cast<std::size_t>(s)] + 8, indx.take());
    }
    layout.fileLength = position;
    layout.forms = static_cast<std::uint32_t>(forms.size());
    return layout;
}

Bytes openDmlBytes(const OpenDmlPlan& plan, OpenDmlLayout* layout)
{
    Bytes file;
    OpenDmlLayout made = writeOpenDml(plan, [&file](std::uint64_t position, const Bytes& bytes) {
        if (file.size() < position + bytes.size())
            file.resize(position + bytes.size());
        std::memcpy(file.data() + position, bytes.data(), bytes.size());
    });
    // The movie can end in frame data that was never written, so the last write need not reach its
    // end.
    file.resize(made.fileLength);
    if (layout)
        *layout = made;
    return file;
}

bool writeSparseOpenDml(const std::string& path, const OpenDmlPlan& plan, OpenDmlLayout* layout)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return false;
    bool ok = true;
    OpenDmlLayout made = writeOpenDml(plan, [fd, &ok](std::uint64_t position, const Bytes& bytes) {
        // After a failed write the rest are skipped, though the layout is still worked out to the
        // end.
        if (ok && pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(position)) != static_cast<ssize_t>(bytes.size()))
            ok = false;
    });
    ok = ok && ftruncate(fd, static_cast<off_t>(made.fileLength)) == 0;
    // The close comes first in the condition so that the descriptor is released even after a
    // failure.
    ok = close(fd) == 0 && ok;
    if (layout)
        *layout = made;
    return ok;
}

} // namespace avi
