// What the host tells about a movie's file beyond opening it: its name, its
// timecode and reel names, and the table of its chunks.

#include "host/internal.h"
#include "host/settings.h"
#include "host/zelminfo.h"

#include "platform/mmsystem/mmio.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr FOURCC kFormAvi = mmioFOURCC('A', 'V', 'I', ' ');
constexpr FOURCC kListMovi = mmioFOURCC('m', 'o', 'v', 'i');
constexpr FOURCC kListInfo = mmioFOURCC('I', 'N', 'F', 'O');
constexpr FOURCC kItemTimecode = mmioFOURCC('I', 'S', 'M', 'P');

// A hostile file can hold millions of tiny chunks or lists nested deep; the
// table keeps the first entries only and the walk goes no deeper than this.
constexpr std::size_t kMaxTableEntries = 65536;
constexpr int kMaxListDepth = 16;
// An item's text is looked for in pieces of this size.
constexpr std::uint32_t kTextPiece = 4096;

struct MovieExtras {
    std::unique_ptr<HostMovieFileInfo*> infoMaster; // HostGetMovieFileInfo's handle
    std::unique_ptr<HostMovieFileInfo> info;
    // The movie's chunks, read once while it is open: an analysis asks for
    // them twice (the chunk table, the timecode), and each read walks the
    // file's headers and index again.
    std::optional<std::vector<HostChunkEntry>> chunks;
};

std::map<MovieRef, MovieExtras>& extras()
{
    static std::map<MovieRef, MovieExtras> instance;
    return instance;
}

std::map<std::string, host::MovieSettings>& settingsByPath()
{
    static std::map<std::string, host::MovieSettings> instance;
    return instance;
}

std::string lastComponent(const std::string& path)
{
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Opens the movie's file through the host and a RIFF reader over it, and gives
// both back at the end of the scope.
class MovieReader {
public:
    explicit MovieReader(MovieRef movie)
        : movie_(movie)
    {
        HFILE file = HostOpenMovieFile(movie, 0);
        if (file < 0)
            return;
        fileOpen_ = true;
        MMIOINFO info {};
        info.adwInfo[0] = static_cast<DWORD>(static_cast<std::uint16_t>(file));
        mmio_ = mmioOpen(nullptr, &info, MMIO_READ);
    }
    ~MovieReader()
    {
        if (mmio_)
            mmioClose(mmio_, MMIO_FHOPEN);
        if (fileOpen_)
            HostCloseMovieFile(movie_);
    }
    MovieReader(const MovieReader&) = delete;
    MovieReader& operator=(const MovieReader&) = delete;

    HMMIO mmio() const { return mmio_; }

    // Enters the first RIFF form of type AVI, stepping over forms of other types.
    bool enterAviForm(MMCKINFO* form)
    {
        if (!mmio_ || mmioSeek(mmio_, 0, 0) != 0)
            return false;
        form->fccType = kFormAvi;
        return mmioDescend(mmio_, form, nullptr, MMIO_FINDRIFF) == MMSYSERR_NOERROR;
    }

private:
    MovieRef movie_;
    bool fileOpen_ = false;
    HMMIO mmio_ = 0;
};

// An INFO item's text is a zero-terminated string: its length is that of the
// bytes before the first zero, or of all of them when none is zero. A zero
// inside an item must not end the report's text where the item is copied.
std::uint32_t textLength(HMMIO mmio, std::uint64_t dataOffset, std::uint32_t size)
{
    char piece[kTextPiece];
    std::uint32_t done = 0;
    if (mmioSeeki64(mmio, static_cast<std::int64_t>(dataOffset), SEEK_SET) < 0)
        return 0;
    while (done < size) {
        const std::uint32_t want = size - done < kTextPiece ? size - done : kTextPiece;
        LONG got = mmioRead(mmio, piece, static_cast<LONG>(want));
        if (got <= 0)
            return done;
        const void* zero = std::memchr(piece, '\0', static_cast<std::size_t>(got));
        if (zero)
            return done + static_cast<std::uint32_t>(static_cast<const char*>(zero) - piece);
        done += static_cast<std::uint32_t>(got);
    }
    return done;
}

// The bytes of a chunk's data that lie inside its parent and inside the file,
// which may be fewer than its length field claims: an item never reads its
// neighbour's bytes.
std::uint32_t bytesPresent(const MMCKINFO& chunk, const MMCKINFO& parent, std::uint64_t fileLength)
{
    const std::uint64_t data = mmioDataOffset(chunk);
    const std::uint64_t end = std::min(mmioDataEnd(parent), fileLength);
    if (data >= end)
        return 0;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(chunk.cksize, end - data));
}

void listChunks(HMMIO mmio, MMCKINFO* parent, int depth, std::uint64_t fileLength, std::vector<HostChunkEntry>* table)
{
    MMCKINFO chunk {};
    while (table->size() < kMaxTableEntries && mmioDescend(mmio, &chunk, parent, 0) == MMSYSERR_NOERROR) {
        HostChunkEntry entry {};
        entry.ckid = chunk.ckid;
        entry.listType = parent->fccType;
        bool isList = chunk.ckid == FOURCC_LIST;
        // The table names chunks by 32-bit offsets; the first form, which it
        // lists, lies below 4 GB in every file a writer makes.
        const std::uint64_t header = mmioDataOffset(chunk) - (isList ? 12 : 8);
        if (header > 0xFFFFFFFFu)
            break;
        entry.offset = static_cast<std::uint32_t>(header);
        entry.size = chunk.cksize;
        entry.textSize = chunk.cksize;
        table->push_back(entry);

        if (isList && chunk.fccType != kListMovi && depth < kMaxListDepth) {
            listChunks(mmio, &chunk, depth + 1, fileLength, table);
        } else if (parent->fccType == kListInfo) {
            // An item is reported with the bytes its list and the file really
            // hold, so a length that lies cannot make its reader allocate and
            // copy more, nor copy the next list's header as text.
            table->back().textSize = textLength(mmio, mmioDataOffset(chunk), bytesPresent(chunk, *parent, fileLength));
        }
        if (mmioAscend(mmio, &chunk, 0) != MMSYSERR_NOERROR)
            break;
    }
}

std::vector<HostChunkEntry> readChunkTable(MovieRef movie)
{
    if (!host::detail::moviePath(movie))
        return {};
    MovieExtras& extra = extras()[movie];
    if (extra.chunks)
        return *extra.chunks;
    std::vector<HostChunkEntry> table;
    MovieReader reader(movie);
    MMCKINFO form {};
    if (reader.enterAviForm(&form)) {
        const std::int64_t end = mmioSeeki64(reader.mmio(), 0, SEEK_END);
        mmioSeeki64(reader.mmio(), static_cast<std::int64_t>(mmioDataOffset(form) + 4), SEEK_SET);
        listChunks(reader.mmio(), &form, 0, end < 0 ? 0 : static_cast<std::uint64_t>(end), &table);
    }
    extra.chunks = table;
    return table;
}

// The data of the first ISMP item of an INFO list, up to its first zero byte.
std::string fileTimecode(MovieRef movie, std::size_t maxLength)
{
    std::vector<HostChunkEntry> table = readChunkTable(movie);
    auto item = std::find_if(table.begin(), table.end(),
        [](const HostChunkEntry& e) { return e.listType == kListInfo && e.ckid == kItemTimecode; });
    if (item == table.end())
        return {};
    MovieReader reader(movie);
    if (!reader.mmio() || mmioSeek(reader.mmio(), static_cast<LONG>(item->offset + 8), 0) < 0)
        return {};
    std::string text(std::min<std::size_t>(item->textSize, maxLength), '\0');
    LONG got = mmioRead(reader.mmio(), text.data(), static_cast<LONG>(text.size()));
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return text.substr(0, text.find('\0'));
}

template<std::size_t N>
void copyText(char (&field)[N], const std::string& text)
{
    std::size_t n = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

} // namespace

Handle HostGetMovieFileInfo(MovieRef movie)
{
    const std::string* path = host::detail::moviePath(movie);
    if (!path)
        return nullptr;
    MovieExtras& extra = extras()[movie];
    if (!extra.info) {
        extra.info = std::make_unique<HostMovieFileInfo>();
        extra.info->fileType = HostGetMovieFileType(movie);
        copyText(extra.info->name, lastComponent(*path));
        extra.infoMaster = std::make_unique<HostMovieFileInfo*>(extra.info.get());
    }
    return reinterpret_cast<Handle>(extra.infoMaster.get());
}

void HostGetTimecodeInfo(MovieRef movie, HostTimecodeInfo* info)
{
    *info = {};
    const std::string* path = host::detail::moviePath(movie);
    if (!path)
        return;
    host::MovieSettings settings;
    if (auto it = settingsByPath().find(*path); it != settingsByPath().end())
        settings = it->second;
    copyText(info->timecode, settings.timecode.empty() ? fileTimecode(movie, 17) : settings.timecode);
    copyText(info->userTimecode, settings.userTimecode);
    copyText(info->reelName, settings.reelName);
    copyText(info->userReelName, settings.userReelName);
}

std::int16_t HostEndReport()
{
    return 0;
}

std::int32_t HostGetChunkTable(MovieRef movie, Handle* table)
{
    *table = nullptr;
    std::vector<HostChunkEntry> entries = readChunkTable(movie);
    if (entries.empty())
        return 0;
    auto bytes = static_cast<std::uint32_t>(entries.size() * sizeof(HostChunkEntry));
    Handle handle = HostNewHandle(bytes);
    if (!handle)
        return 0;
    std::memcpy(*handle, entries.data(), bytes);
    *table = handle;
    return static_cast<std::int32_t>(entries.size());
}

std::int16_t HostFindNextChunk(Handle table, std::int32_t count, std::int32_t, FOURCC listType,
    std::int32_t* cursor, std::int32_t* size, std::int32_t* offset)
{
    if (!table || count <= 0 || *cursor < 0)
        return 0;
    std::int32_t inTable = static_cast<std::int32_t>(HostGetHandleSize(table) / sizeof(HostChunkEntry));
    count = std::min(count, inTable);
    for (std::int32_t i = *cursor; i < count; ++i) {
        HostChunkEntry entry;
        std::memcpy(&entry, *table + static_cast<std::size_t>(i) * sizeof entry, sizeof entry);
        if (entry.listType != listType || entry.ckid == FOURCC_LIST)
            continue;
        *cursor = i + 1;
        *size = static_cast<std::int32_t>(listType == kListInfo ? entry.textSize : entry.size);
        *offset = static_cast<std::int32_t>(entry.offset);
        return 1;
    }
    *cursor = count;
    return 0;
}

namespace host {

void setMovieSettings(const std::string& path, const MovieSettings& settings)
{
    settingsByPath()[path] = settings;
}

namespace detail {

void forgetMovieExtras(MovieRef movie)
{
    extras().erase(movie);
}

} // namespace detail

} // namespace host
