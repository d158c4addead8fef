#include "tests/support/malformed_movies.h"

#include "tests/support/avi_writer.h"
#include "tests/support/opendml_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <cstdio>
#include <span>
#include <stdexcept>

namespace malformed {

namespace {

// What the program says on its first line of standard error; the alerts are
// the plug-in's own strings for the reader's statuses 4, 5 and 6.
constexpr const char* kNotAvi = "movie-analysis: @: Not an AVI movie";
constexpr const char* kNotRegular = "movie-analysis: @: Not a regular file";
constexpr const char* kMissing = "movie-analysis: @: No such file or directory";
constexpr const char* kBadHeader = "movie-analysis: @: Bad AVI header in movie.";
constexpr const char* kReadError = "movie-analysis: @: Error reading file.";
constexpr const char* kOutOfMemory = "movie-analysis: @: Out of memory.";
constexpr const char* kNothing = "";

constexpr std::uint32_t kClaims4GB = 0xFFFFFFFF;
// The host refuses blocks above 1 GiB; this even length is just below that, so
// its block is granted and the read of it comes up short.
constexpr std::uint32_t kJustUnderBlockLimit = (1u << 30) - 16;

// Writes the file through a plain stream, throwing when the disk refuses.
class OutputFile {
public:
    explicit OutputFile(const std::string& path)
        : path_(path)
        , file_(std::fopen(path.c_str(), "wb"))
    {
        if (!file_)
            throw std::runtime_error("cannot create " + path);
    }
    ~OutputFile()
    {
        if (file_)
            std::fclose(file_);
    }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void put(std::span<const std::uint8_t> bytes)
    {
        if (bytes.empty())
            return; // fwrite must not be given the null data of an empty vector
        if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
            throw std::runtime_error("cannot write " + path_);
    }
    void close()
    {
        std::FILE* file = file_;
        file_ = nullptr;
        if (std::fclose(file) != 0)
            throw std::runtime_error("cannot write " + path_);
    }

private:
    std::string path_;
    std::FILE* file_;
};

template <avi::Bytes (*Build)()>
void file(const std::string& path)
{
    OutputFile out(path);
    out.put(Build());
    out.close();
}

void noFile(const std::string&) { }

// A FIFO that nobody writes to: opening it must not wait for a writer.
void fifo(const std::string& path)
{
    if (mkfifo(path.c_str(), 0600) != 0)
        throw std::runtime_error("cannot make a FIFO at " + path);
}

// One uncompressed video stream (no compressor to look up) per declared
// stream, one frame of stream 0 and its index entry: every case below breaks
// one thing in this movie.
avi::MoviePlan tinyPlan(std::uint32_t streams = 1)
{
    avi::MoviePlan plan;
    plan.header = avi::mainHeader(streams, 1);
    for (std::uint32_t i = 0; i < streams; ++i)
        plan.streams.push_back(
            { avi::videoStreamHeader(15, 1, 1, "DIB "), avi::bitmapInfoHeader(160, 120, 24, ""), {} });
    plan.frames = { { 0, "db", 16, true } };
    return plan;
}

avi::Chunk tinyMovie()
{
    return avi::buildMovie(tinyPlan());
}

// The tiny movie with the length field of its first chunk `idOrType` replaced.
avi::Bytes claiming(std::string_view idOrType, std::uint32_t size)
{
    avi::Chunk tree = tinyMovie();
    tree.find(idOrType)->withSize(size);
    return avi::serialize(tree);
}

// The tiny movie cut `into` bytes after the header of its chunk `idOrType`.
avi::Bytes cutInside(std::string_view idOrType, std::size_t into)
{
    avi::Chunk tree = tinyMovie();
    return avi::truncated(avi::serialize(tree), *avi::offsetOf(tree, idOrType) + 8 + into);
}

// --- Not a movie at all ------------------------------------------------------

avi::Bytes emptyFile()
{
    return {};
}

avi::Bytes onlyRiff()
{
    return avi::ByteWriter().fourcc("RIFF").take();
}

// The big-endian form's id.
avi::Bytes notRiff()
{
    avi::Bytes bytes = avi::serialize(tinyMovie());
    bytes[3] = 'X';
    return bytes;
}

avi::Bytes notAviForm()
{
    avi::Chunk tree = tinyMovie();
    tree.type = "WAVE";
    return avi::serialize(tree);
}

// --- The header list ---------------------------------------------------------

avi::Bytes noHeaderList()
{
    return avi::serialize(avi::riff("AVI "));
}

avi::Bytes noMainHeader()
{
    return avi::serialize(avi::riff("AVI ", { avi::list("hdrl") }));
}

avi::Bytes shortMainHeader()
{
    return cutInside("avih", 10);
}

avi::Bytes mainHeaderClaims4GB()
{
    return claiming("avih", kClaims4GB);
}

// The main header runs on past the end of the header list, over the stream
// list, which the walk then cannot find.
avi::Bytes mainHeaderPastTheHeaderList()
{
    return claiming("avih", 1000);
}

avi::Bytes headerListClaims4GB()
{
    return claiming("hdrl", kClaims4GB);
}

// The header list's length covers the main header only.
avi::Bytes streamListsPastTheHeaderList()
{
    return claiming("hdrl", 4 + 8 + sizeof(MainAVIHeader));
}

avi::Bytes emptyHeaderList()
{
    return claiming("hdrl", 0);
}

// --- The stream walk ---------------------------------------------------------

avi::Bytes fewerStreamListsThanDeclared()
{
    avi::MoviePlan plan = tinyPlan();
    plan.header.dwStreams = 2;
    return avi::movieBytes(plan);
}

avi::Bytes shortStreamHeader()
{
    return cutInside("strh", 20);
}

avi::Bytes streamHeaderClaims4GB()
{
    return claiming("strh", kClaims4GB);
}

avi::Bytes shortStreamFormat()
{
    return cutInside("strf", 4);
}

avi::Bytes streamFormatClaims4GB()
{
    return claiming("strf", kClaims4GB);
}

avi::Bytes streamFormatJustUnderTheBlockLimit()
{
    return claiming("strf", kJustUnderBlockLimit);
}

avi::Bytes streamListClaims4GB()
{
    return claiming("strl", kClaims4GB);
}

// A chunk directly in the header list, between the main header and the stream
// list, that cannot be left.
avi::Bytes junkInHeaderListClaims4GB()
{
    avi::Chunk tree = tinyMovie();
    auto& header = tree.find("hdrl")->children;
    header.insert(header.begin() + 1, avi::junk(4).withSize(kClaims4GB));
    return avi::serialize(tree);
}

// Only the header's chunk header lies inside the stream list; its data runs on
// over the format, which is then left outside the list.
avi::Bytes streamHeaderPastItsStreamList()
{
    return claiming("strl", 4 + 8);
}

// The stream list runs on past the end of the header list into `movi`.
avi::Bytes streamListPastTheHeaderList()
{
    avi::Chunk tree = tinyMovie();
    avi::Chunk* streamList = tree.find("strl");
    streamList->withSize(streamList->trueSize() + 64);
    return avi::serialize(tree);
}

// A stream list of length 0 before a real one: its type lies past its end,
// and leaving it goes back to the type.
avi::Bytes emptyStreamList()
{
    avi::MoviePlan plan = tinyPlan(2);
    plan.streams[0] = {};
    avi::Chunk tree = avi::buildMovie(plan);
    tree.find("strl")->withSize(0);
    return avi::serialize(tree);
}

// A 4-byte format (its biSize only) for a video stream: everything the report
// reads of a format lies beyond it.
avi::Bytes videoFormatOf4Bytes()
{
    avi::MoviePlan plan = tinyPlan();
    plan.streams[0].format = avi::ByteWriter().u32(40).take();
    return avi::movieBytes(plan);
}

avi::Bytes hundredStreams()
{
    return avi::movieBytes(tinyPlan(100));
}

avi::Bytes moreThan100Streams()
{
    return avi::movieBytes(tinyPlan(101));
}

// --- movi and the index ------------------------------------------------------

avi::Bytes noMovieList()
{
    avi::Chunk tree = tinyMovie();
    tree.children.resize(1); // hdrl only
    return avi::serialize(tree);
}

avi::Bytes movieListClaims4GB()
{
    return claiming("movi", kClaims4GB);
}

// The form's length covers the header list only.
avi::Bytes movieListPastTheRiffForm()
{
    avi::Chunk tree = tinyMovie();
    tree.withSize(4 + 8 + tree.find("hdrl")->trueSize());
    return avi::serialize(tree);
}

avi::Bytes emptyMovieList()
{
    return claiming("movi", 0);
}

avi::Bytes riffClaims4GB()
{
    return claiming("AVI ", kClaims4GB);
}

avi::Bytes noIndex()
{
    avi::MoviePlan plan = tinyPlan();
    plan.withIndex = false;
    return avi::movieBytes(plan);
}

// Cut inside the first frame: the index went with the end of the file.
avi::Bytes cutInsideMovieData()
{
    avi::Chunk tree = tinyMovie();
    return avi::truncated(avi::serialize(tree), *avi::offsetOf(tree, "movi") + 12 + 8 + 4);
}

// A header-only copy, as cameras and tag tools leave them: an OpenDML movie
// whose forms claim megabytes and whose super index points far past the few
// kilobytes of headers that the file holds.
avi::Bytes headerOnlyCopy()
{
    avi::OpenDmlPlan plan;
    plan.movie = avi::normalMovie(50);
    avi::OpenDmlLayout layout;
    avi::Bytes bytes = avi::openDmlBytes(plan, &layout);
    bytes.resize(layout.firstMovieList + 12);
    return bytes;
}

avi::Bytes truncatedIndex()
{
    return cutInside("idx1", 8);
}

avi::Bytes indexClaims4GB()
{
    return claiming("idx1", kClaims4GB);
}

avi::Bytes indexJustUnderTheBlockLimit()
{
    return claiming("idx1", kJustUnderBlockLimit);
}

// An index of one entry and one byte more, without its pad byte, ending the
// file (and so the form, whose length is odd too).
avi::Bytes oddIndexWithoutPadAtTheEnd()
{
    avi::MoviePlan plan = tinyPlan();
    plan.withIndex = false;
    avi::Chunk tree = avi::buildMovie(plan);
    avi::Bytes entries = avi::indexBytes(std::vector { avi::indexEntry("00db", AVIIF_KEYFRAME, 4, 16) });
    entries.push_back(0);
    tree.add(avi::chunk("idx1", entries).withoutPad());
    tree.withoutPad();
    return avi::serialize(tree);
}

// No index, and the last frame has an odd length and no pad byte: `movi` and
// the form end exactly at the end of the file, so the file is not cut short.
avi::Bytes oddFrameWithoutPadAtTheEnd()
{
    avi::MoviePlan plan = tinyPlan();
    plan.withIndex = false;
    plan.frames[0].length = 15;
    avi::Chunk tree = avi::buildMovie(plan);
    avi::Chunk* movie = tree.find("movi");
    movie->children.back().withoutPad();
    movie->withoutPad();
    tree.withoutPad();
    return avi::serialize(tree);
}

// 10^7 entries of length 0: a real 160 MB file, written from one buffer of
// entries over and over.
// OpenDML movies of two streams, an extension form every few frames and no
// idx1, edited to lie.
avi::Bytes openDmlMovie(const std::function<void(avi::Bytes&, const avi::OpenDmlLayout&)>& edit)
{
    avi::OpenDmlPlan plan;
    plan.movie = avi::normalMovie(12);
    plan.formLimit = 8000;
    plan.withIdx1 = false;
    avi::OpenDmlLayout layout;
    avi::Bytes bytes = avi::openDmlBytes(plan, &layout);
    edit(bytes, layout);
    return bytes;
}

std::size_t superIndexAt(const avi::Bytes& bytes)
{
    const char* id = "indx";
    return static_cast<std::size_t>(std::search(bytes.begin(), bytes.end(), id, id + 4) - bytes.begin());
}

void putLong(avi::Bytes& bytes, std::size_t at, std::uint64_t value, int size = 4)
{
    for (int i = 0; i < size; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

avi::Bytes openDmlOnly()
{
    return openDmlMovie([](avi::Bytes&, const avi::OpenDmlLayout&) {});
}

avi::Bytes superIndexClaims4GEntries()
{
    return openDmlMovie([](avi::Bytes& b, const avi::OpenDmlLayout&) { putLong(b, superIndexAt(b) + 8 + 4, kClaims4GB); });
}

avi::Bytes superIndexNamesItself()
{
    return openDmlMovie([](avi::Bytes& b, const avi::OpenDmlLayout& l) {
        const std::size_t at = superIndexAt(b);
        for (std::size_t slot = 0; slot < l.forms; ++slot)
            putLong(b, at + 8 + 24 + 16 * slot, at, 8);
    });
}

avi::Bytes standardIndexClaims4GB()
{
    return openDmlMovie([](avi::Bytes& b, const avi::OpenDmlLayout& l) {
        putLong(b, l.firstIndexChunk + 4, kClaims4GB);
        putLong(b, l.firstIndexChunk + 8 + 4, kClaims4GB);
    });
}

avi::Bytes standardIndexBaseNear2To64()
{
    return openDmlMovie([](avi::Bytes& b, const avi::OpenDmlLayout& l) {
        putLong(b, l.firstIndexChunk + 8 + 12, ~std::uint64_t { 0 } - 16, 8);
    });
}

avi::Bytes openDmlCutInsideMovi()
{
    return openDmlMovie([](avi::Bytes& b, const avi::OpenDmlLayout& l) { b.resize(l.chunkPositions[9] + 30); });
}

void tenMillionEmptyIndexEntries(const std::string& path)
{
    constexpr std::uint32_t kEntries = 10'000'000;
    constexpr std::uint32_t kIndexSize = kEntries * sizeof(IndexEntry);
    avi::MoviePlan plan = tinyPlan();
    plan.frames.clear();
    plan.withIndex = false;
    avi::Chunk tree = avi::buildMovie(plan);
    tree.withSize(tree.trueSize() + 8 + kIndexSize);
    avi::ByteWriter head;
    head.bytes(avi::serialize(tree)).fourcc("idx1").u32(kIndexSize);

    constexpr std::uint32_t kPieceEntries = 65536;
    avi::ByteWriter piece;
    for (std::uint32_t i = 0; i < kPieceEntries; ++i)
        piece.fourcc("00db").u32(0).u32(4).u32(0);

    OutputFile out(path);
    out.put(head.data());
    for (std::uint32_t written = 0; written < kEntries;) {
        std::uint32_t n = kEntries - written < kPieceEntries ? kEntries - written : kPieceEntries;
        out.put(std::span(piece.data()).first(std::size_t { n } * sizeof(IndexEntry)));
        written += n;
    }
    out.close();
}

// Sparse files of 100 GB: a few KB of headers, the rest a hole that costs no
// disk and reads as zero bytes.
constexpr std::uint64_t k100GB = std::uint64_t { 100 } << 30;

void extendWithAHole(const std::string& path, std::uint64_t length)
{
    if (truncate(path.c_str(), static_cast<off_t>(length)) != 0)
        throw std::runtime_error("cannot make " + path + " sparse");
}

// Headers whose form claims nearly 4 GB, with no movie list before the hole:
// the search for it meets zero bytes where a chunk header should be.
void riffClaims4GBOverAHole(const std::string& path)
{
    avi::Chunk tree = tinyMovie();
    std::erase_if(tree.children, [](const avi::Chunk& c) { return c.type == "movi" || c.id == "idx1"; });
    tree.withSize(0xFFFFFFF0u);
    OutputFile out(path);
    out.put(avi::serialize(tree));
    out.close();
    extendWithAHole(path, k100GB);
}

// A whole movie followed by 25 extension forms of 4 GB each that hold nothing
// but zero bytes.
void emptyExtensionFormsIn100GB(const std::string& path)
{
    avi::Bytes movie = avi::serialize(tinyMovie());
    OutputFile out(path);
    out.put(movie);
    out.close();
    constexpr std::uint32_t kFormSize = 0xFFFFFFF0u;
    std::uint64_t at = movie.size() + (movie.size() & 1);
    int fd = open(path.c_str(), O_WRONLY);
    for (int form = 0; form < 25 && fd >= 0; ++form) {
        avi::Bytes header = avi::ByteWriter().fourcc("RIFF").u32(kFormSize).fourcc("AVIX").take();
        if (pwrite(fd, header.data(), header.size(), static_cast<off_t>(at)) != static_cast<ssize_t>(header.size()))
            break;
        at += 8 + kFormSize;
    }
    if (fd < 0 || close(fd) != 0)
        throw std::runtime_error("cannot write " + path);
    extendWithAHole(path, at);
}

} // namespace

const std::vector<MalformedCase>& malformedCases()
{
    static const std::vector<MalformedCase> cases = {
        // The host's check refuses these before the reader runs: no report.
        { "MissingFile", noFile, 2, kMissing, false },
        { "EmptyFile", file<emptyFile>, 2, kNotAvi, false },
        { "FifoWithoutWriter", fifo, 2, kNotRegular, false },
        { "OnlyRiff", file<onlyRiff>, 2, kNotAvi, false },
        { "NotRiff", file<notRiff>, 2, kNotAvi, false },
        { "NotAviForm", file<notAviForm>, 2, kNotAvi, false },
        // A damaged movie still gets its report, and the alert says what is wrong.
        { "NoHeaderList", file<noHeaderList>, 3, kBadHeader, true },
        { "EmptyHeaderList", file<emptyHeaderList>, 3, kBadHeader, true },
        { "HeaderListClaims4GB", file<headerListClaims4GB>, 3, kBadHeader, true },
        { "NoMainHeader", file<noMainHeader>, 3, kBadHeader, true },
        { "ShortMainHeader", file<shortMainHeader>, 3, kReadError, true },
        { "MainHeaderClaims4GB", file<mainHeaderClaims4GB>, 3, kReadError, true },
        { "MainHeaderPastTheHeaderList", file<mainHeaderPastTheHeaderList>, 3, kBadHeader, true },
        { "StreamListsPastTheHeaderList", file<streamListsPastTheHeaderList>, 3, kBadHeader, true },
        { "FewerStreamListsThanDeclared", file<fewerStreamListsThanDeclared>, 3, kBadHeader, true },
        { "ShortStreamHeader", file<shortStreamHeader>, 3, kBadHeader, true },
        { "StreamHeaderClaims4GB", file<streamHeaderClaims4GB>, 3, kReadError, true },
        { "ShortStreamFormat", file<shortStreamFormat>, 3, kReadError, true },
        { "StreamFormatClaims4GB", file<streamFormatClaims4GB>, 3, kOutOfMemory, true },
        { "StreamFormatJustUnderTheBlockLimit", file<streamFormatJustUnderTheBlockLimit>, 3, kReadError, true },
        { "StreamListClaims4GB", file<streamListClaims4GB>, 3, kReadError, true },
        { "JunkInHeaderListClaims4GB", file<junkInHeaderListClaims4GB>, 3, kReadError, true },
        { "StreamHeaderPastItsStreamList", file<streamHeaderPastItsStreamList>, 0, kNothing, true },
        { "StreamListPastTheHeaderList", file<streamListPastTheHeaderList>, 0, kNothing, true },
        { "EmptyStreamList", file<emptyStreamList>, 3, kBadHeader, true },
        { "VideoFormatOf4Bytes", file<videoFormatOf4Bytes>, 0, kNothing, true },
        { "HundredStreams", file<hundredStreams>, 0, kNothing, true },
        { "MoreThan100Streams", file<moreThan100Streams>, 3, kBadHeader, true },
        { "NoMovieList", file<noMovieList>, 3, kBadHeader, true },
        { "MovieListClaims4GB", file<movieListClaims4GB>, 3, kBadHeader, true },
        { "MovieListPastTheRiffForm", file<movieListPastTheRiffForm>, 3, kBadHeader, true },
        { "EmptyMovieList", file<emptyMovieList>, 0, kNothing, true },
        // A form claiming more than the file holds: a file cut short.
        { "RiffClaims4GB", file<riffClaims4GB>, 3, kReadError, true },
        { "NoIndex", file<noIndex>, 0, kNothing, true },
        { "CutInsideMovieData", file<cutInsideMovieData>, 3, kReadError, true },
        { "HeaderOnlyCopy", file<headerOnlyCopy>, 3, kReadError, true },
        { "TruncatedIndex", file<truncatedIndex>, 3, kReadError, true },
        { "IndexClaims4GB", file<indexClaims4GB>, 3, kReadError, true },
        { "IndexJustUnderTheBlockLimit", file<indexJustUnderTheBlockLimit>, 3, kReadError, true },
        { "OddIndexWithoutPadAtTheEnd", file<oddIndexWithoutPadAtTheEnd>, 0, kNothing, true },
        { "OddFrameWithoutPadAtTheEnd", file<oddFrameWithoutPadAtTheEnd>, 0, kNothing, true },
        { "TenMillionEmptyIndexEntries", tenMillionEmptyIndexEntries, 0, kNothing, true },
        // Zero bytes where a chunk header should be end the search at once,
        // however far the hole of a sparse file reaches.
        { "RiffClaims4GBOverA100GBHole", riffClaims4GBOverAHole, 3, kBadHeader, true },
        { "EmptyExtensionFormsIn100GB", emptyExtensionFormsIn100GB, 0, kNothing, true },
        // OpenDML indexes that lie cost bounded work and leave what holds
        // together; a capture cut short reports what the file holds.
        { "OpenDmlWithoutIdx1", file<openDmlOnly>, 0, kNothing, true },
        { "SuperIndexClaims4GEntries", file<superIndexClaims4GEntries>, 0, kNothing, true },
        { "SuperIndexNamesItself", file<superIndexNamesItself>, 0, kNothing, true },
        { "StandardIndexClaims4GB", file<standardIndexClaims4GB>, 0, kNothing, true },
        { "StandardIndexBaseNear2To64", file<standardIndexBaseNear2To64>, 0, kNothing, true },
        { "OpenDmlCutInsideMovi", file<openDmlCutInsideMovi>, 3, kReadError, true },
    };
    return cases;
}

std::string expectedFirstErrorLine(const MalformedCase& c, const std::string& moviePath)
{
    std::string line = c.firstErrorLine;
    for (std::size_t at = line.find('@'); at != std::string::npos; at = line.find('@', at + moviePath.size()))
        line.replace(at, 1, moviePath);
    return line;
}

} // namespace malformed
