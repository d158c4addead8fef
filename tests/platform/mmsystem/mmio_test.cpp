/*
 * Walks, reads and seeks in RIFF data through the mmio calls and compares positions, sizes and
 * error codes with values worked out from the layout by hand. Most tests serialize chunks to bytes
 * and open them through Reader; one lays out a sparse file on disk to get past 4 GB. A descend
 * fills an MMCKINFO, which then serves as the parent that limits the next descend, or is given to
 * an ascend to move past the chunk. The open file's current position is the shared state: a search
 * starts from it, so the order of descends, ascends and seeks decides what is found.
 */
#include "platform/mmsystem/mmio.h"

#include "platform/kernel/file.h"
#include "tests/support/avi_writer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using avi::Bytes;
using avi::Chunk;
using avi::chunk;
using avi::fourcc;
using avi::junk;
using avi::list;
using avi::riff;

// A reader over bytes in memory, closed with its file at the end.
class Reader {
public:
    // The file is opened over the member, not over the parameter, which has been moved from by
    // then. The result of mmioOpen is not checked here; a test that wants to know compares *r with
    // 0.
    explicit Reader(Bytes bytes)
        : bytes_(std::move(bytes))
    {
        file_ = platform::openMemoryFile(bytes_);
        MMIOINFO info {};
        // With a null name, mmioOpen takes an open file handle from adwInfo[0]. Going through a
        // signed 32-bit value keeps a handle of -1 as 0xFFFFFFFF.
        info.adwInfo[0] = static_cast<DWORD>(static_cast<std::int32_t>(file_));
        mmio_ = mmioOpen(nullptr, &info, MMIO_READ);
    }
    ~Reader()
    {
        // MMIO_FHOPEN leaves the file handle open, so the _lclose that follows is its one close.
        // Without the flag the handle would be closed twice.
        mmioClose(mmio_, MMIO_FHOPEN);
        _lclose(file_);
    }
    HMMIO operator*() const { return mmio_; }

    // Searches from the current position, up to the end of `parent`, or through the top level when
    // that is null. The record is cleared first, so nothing from an earlier search is left in it.
    // The code goes into ckid for a plain chunk and into fccType for a RIFF or LIST, whose id the
    // flag already implies.
    MMRESULT find(MMCKINFO& ck, const MMCKINFO* parent, UINT flags, std::string_view idOrType)
    {
        ck = {};
        if (flags == MMIO_FINDCHUNK)
            ck.ckid = fourcc(idOrType);
        else
            ck.fccType = fourcc(idOrType);
        return mmioDescend(mmio_, &ck, parent, flags);
    }
    // The place as a LONG, so it serves the small files; beyond 32 bits mmioSeek answers -1.
    LONG position() { return mmioSeek(mmio_, 0, SEEK_CUR); }

private:
    Bytes bytes_;
    HFILE file_ = HFILE_ERROR;
    HMMIO mmio_ = 0;
};

TEST(MmioDescend, FindsTheFormSteppingOverOtherTopLevelChunks)
{
    Reader r(avi::serialize({ junk(3), riff("WAVE", { chunk("fmt ", Bytes(16)) }),
                              riff("AVI ", { list("hdrl", { chunk("avih", Bytes(56)) }) }) }));
    ASSERT_NE(*r, 0);
    MMCKINFO form;
    ASSERT_EQ(r.find(form, nullptr, MMIO_FINDRIFF, "AVI "), MMSYSERR_NOERROR);
    // JUNK: 8 + 3 + pad; WAVE: 8 + 4 + 8 + 16.
    const DWORD formStart = 12 + 36;
    // The form starts at 48, so its data offset is 56, where the type is stored, and the position
    // is 60, just past the type. The size counts the type: 4 + 12 for the list header and its type
    // + 8 + 56 = 80.
    EXPECT_EQ(form.ckid, FOURCC_RIFF);
    EXPECT_EQ(form.fccType, fourcc("AVI "));
    EXPECT_EQ(form.cksize, 4u + 12 + 8 + 56);
    EXPECT_EQ(form.dwDataOffset, formStart + 8);
    EXPECT_EQ(r.position(), static_cast<LONG>(formStart + 12)) << "positioned after the form type";

    MMCKINFO header;
    ASSERT_EQ(r.find(header, &form, MMIO_FINDLIST, "hdrl"), MMSYSERR_NOERROR);
    MMCKINFO main;
    ASSERT_EQ(r.find(main, &header, MMIO_FINDCHUNK, "avih"), MMSYSERR_NOERROR);
    EXPECT_EQ(main.cksize, 56u);
    // A plain chunk has no type to read, so the position stays at the data offset itself, here 80.
    EXPECT_EQ(r.position(), static_cast<LONG>(main.dwDataOffset));
}

TEST(MmioDescend, IdsAndTypesMatchExactly)
{
    Reader r(avi::serialize({ riff("avi ", {}), riff("AVI ", { list("HDRL"), chunk("hdrl"), list("hdrl") }) }));
    MMCKINFO form;
    ASSERT_EQ(r.find(form, nullptr, MMIO_FINDRIFF, "AVI "), MMSYSERR_NOERROR);
    EXPECT_EQ(form.dwDataOffset, 20u) << "the lower-case form is stepped over";
    MMCKINFO header;
    ASSERT_EQ(r.find(header, &form, MMIO_FINDLIST, "hdrl"), MMSYSERR_NOERROR);
    // The form's contents begin at 24. The list HDRL fills 24 to 36 and the plain chunk hdrl 36 to
    // 44, so the wanted list starts at 44 and its data at 52. A search that ignored case would
    // stop at the first, one that ignored the kind of chunk at the second.
    EXPECT_EQ(header.dwDataOffset, 20u + 4 + 12 + 8 + 8);
}

TEST(MmioDescend, StepsOverOddChunksWithTheirPadByte)
{
    Reader r(avi::serialize(riff("AVI ", { chunk("abcd", Bytes(5)), chunk("strf", Bytes(7)), chunk("idx1", Bytes(3)) })));
    MMCKINFO form;
    ASSERT_EQ(r.find(form, nullptr, MMIO_FINDRIFF, "AVI "), MMSYSERR_NOERROR);
    MMCKINFO ck;
    ASSERT_EQ(r.find(ck, &form, MMIO_FINDCHUNK, "idx1"), MMSYSERR_NOERROR);
    // Five bytes of data take 8 + 5 + 1 = 14 and seven take 8 + 7 + 1 = 16, so the idx1 header is
    // at 42 and its data at 50. Leaving it goes to 50 + 3 = 53, rounded up to 54.
    EXPECT_EQ(ck.dwDataOffset, 12u + 14 + 16 + 8);
    EXPECT_EQ(mmioAscend(*r, &ck, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(r.position(), static_cast<LONG>(ck.dwDataOffset + 4)) << "rounded up to even";
}

TEST(MmioDescend, SearchEndsWithTheParent)
{
    // idx1 exists in the file, but after the list being searched.
    Reader r(avi::serialize(riff("AVI ", { list("hdrl", { chunk("avih", Bytes(8)) }), chunk("idx1", Bytes(16)) })));
    MMCKINFO form;
    MMCKINFO header;
    MMCKINFO ck;
    ASSERT_EQ(r.find(form, nullptr, MMIO_FINDRIFF, "AVI "), MMSYSERR_NOERROR);
    ASSERT_EQ(r.find(header, &form, MMIO_FINDLIST, "hdrl"), MMSYSERR_NOERROR);
    EXPECT_EQ(r.find(ck, &header, MMIO_FINDCHUNK, "idx1"), MMIOERR_CHUNKNOTFOUND);
}

TEST(MmioDescend, EntersTheNextChunkUntilTheParentHoldsNoMore)
{
    Reader r(avi::serialize(list("strl", { chunk("strh", Bytes(3)), list("odml") })));
    MMCKINFO parent;
    ASSERT_EQ(r.find(parent, nullptr, MMIO_FINDLIST, "strl"), MMSYSERR_NOERROR);
    MMCKINFO ck;
    // Flags of 0 ask for whatever chunk comes next. The ascend between two such calls is needed:
    // without it the next header would be read from inside the chunk just entered.
    ASSERT_EQ(mmioDescend(*r, &ck, &parent, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(ck.ckid, fourcc("strh"));
    EXPECT_EQ(ck.cksize, 3u);
    ASSERT_EQ(mmioAscend(*r, &ck, 0), MMSYSERR_NOERROR);
    ASSERT_EQ(mmioDescend(*r, &ck, &parent, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(ck.ckid, FOURCC_LIST);
    EXPECT_EQ(ck.fccType, fourcc("odml")) << "a LIST entered without a search still has its type read";
    ASSERT_EQ(mmioAscend(*r, &ck, 0), MMSYSERR_NOERROR);
    // The odml list ends at 36, and so does the parent: data offset 8 plus size 28. No room is
    // left for another header.
    EXPECT_EQ(mmioDescend(*r, &ck, &parent, 0), MMIOERR_CHUNKNOTFOUND);
}

TEST(MmioDescend, HeaderMustLieInsideTheParent)
{
    // The parent claims 4 + 6 bytes: room for its type and only 6 bytes of the
    // 8-byte header that follows.
    Chunk parent = list("strl", { chunk("strh", Bytes(4)) });
    // The parent's data starts at 8, so it now ends at 18, while the header at 12 needs the bytes
    // up to 20.
    parent.withSize(10);
    Reader r(avi::serialize(parent));
    MMCKINFO p;
    ASSERT_EQ(r.find(p, nullptr, MMIO_FINDLIST, "strl"), MMSYSERR_NOERROR);
    MMCKINFO ck;
    EXPECT_EQ(mmioDescend(*r, &ck, &p, 0), MMIOERR_CHUNKNOTFOUND);
}

// What a chunk that claims more than there is gives: the chunk is entered, and
// its reads come back short; nothing outside the file is touched.
TEST(MmioDescend, ChunkRunningPastItsParentAndTheFile)
{
    Chunk inner = chunk("strf", Bytes(10, 0xAB));
    inner.withSize(1000);
    Reader r(avi::serialize(list("strl", { inner })));
    MMCKINFO p;
    ASSERT_EQ(r.find(p, nullptr, MMIO_FINDLIST, "strl"), MMSYSERR_NOERROR);
    MMCKINFO ck;
    ASSERT_EQ(mmioDescend(*r, &ck, &p, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(ck.cksize, 1000u);
    Bytes buffer(1000, 0);
    // The file is 30 bytes long and the chunk's data starts at 20, so 10 of the 1000 bytes asked
    // for arrive. The zero at index 10 shows the rest of the buffer left as it was.
    EXPECT_EQ(mmioRead(*r, reinterpret_cast<HPSTR>(buffer.data()), 1000), 10);
    EXPECT_EQ(buffer[9], 0xAB);
    EXPECT_EQ(buffer[10], 0);
    EXPECT_EQ(mmioAscend(*r, &ck, 0), MMSYSERR_NOERROR) << "leaving it is a seek past the end";
    EXPECT_EQ(mmioDescend(*r, &ck, &p, 0), MMIOERR_CHUNKNOTFOUND);
}

TEST(MmioDescend, LengthsNear4GBNeitherWrapNorLoop)
{
    // The first chunk claims almost 4 GB: stepping over it must not wrap to an
    // earlier position and find the second one again and again.
    Bytes bytes = avi::serialize({ chunk("JUNK", Bytes(8)).withSize(0xFFFFFFFF), chunk("idx1", Bytes(4)) });
    Reader r(bytes);
    MMCKINFO ck;
    EXPECT_EQ(r.find(ck, nullptr, MMIO_FINDCHUNK, "idx1"), MMIOERR_CHUNKNOTFOUND);

    // The failed search has moved the position, so go back to the first chunk before entering it.
    mmioSeek(*r, 0, SEEK_SET);
    ASSERT_EQ(mmioDescend(*r, &ck, nullptr, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(ck.cksize, 0xFFFFFFFFu);
    // Its end lies beyond 4 GB: the reader gets there, but a 32-bit seek cannot
    // name the place.
    EXPECT_EQ(mmioAscend(*r, &ck, 0), MMSYSERR_NOERROR);
    // Data offset 8 plus 0xFFFFFFFF is 0x100000007, rounded up to even. Cut to 32 bits it would be
    // 8, inside the first chunk.
    EXPECT_EQ(mmioSeeki64(*r, 0, SEEK_CUR), std::int64_t { 0x100000008 });
    EXPECT_EQ(mmioSeek(*r, 0, SEEK_CUR), -1);

    // A parent whose end lies beyond 4 GB limits nothing; its end taken in 32
    // bits would be position 16 and hide the chunk there.
    MMCKINFO parent {};
    // A parent made by hand; the braces also zero the upper half of its offset. Its end is 0x20 +
    // 0xFFFFFFF0 = 0x100000010.
    parent.dwDataOffset = 0x20;
    parent.cksize = 0xFFFFFFF0;
    mmioSeek(*r, 16, SEEK_SET);
    ASSERT_EQ(mmioDescend(*r, &ck, &parent, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(ck.ckid, fourcc("idx1"));
}

// A sparse file of 5 GB: forms of 1 GB and a chunk beyond 4 GB, found and
// entered with its whole position, and read.
TEST(MmioDescend, ChunksBeyond4GBAreFoundAndRead)
{
    avi::TempFile temp(std::vector<std::uint8_t> {}, ".bin");
    int fd = open(temp.path().c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    constexpr std::uint64_t kForm = 0x40000000; // each form's length field
    // Writes an 8-byte header, or 12 bytes when a type follows, and tells whether all of it was
    // written.
    auto putHeader = [fd](std::uint64_t at, const char* id, std::uint32_t size, const char* type) {
        unsigned char bytes[12];
        std::memcpy(bytes, id, 4);
        std::memcpy(bytes + 4, &size, 4);
        if (type)
            std::memcpy(bytes + 8, type, 4);
        return pwrite(fd, bytes, type ? 12 : 8, static_cast<off_t>(at)) == (type ? 12 : 8);
    };
    // Growing an empty file this way writes no data, so the 5 GB are holes. A file system that
    // cannot do it makes the test skip, not fail.
    bool ok = ftruncate(fd, 0x140000000) == 0;
    for (std::uint64_t form = 0; form < 5 && ok; ++form)
        ok = putHeader(form * (kForm + 8), "RIFF", static_cast<std::uint32_t>(kForm), form == 0 ? "AVI " : "AVIX");
    // The fifth form starts at 4 * 0x40000008 = 0x100000020. Its idx1 header follows the 12 bytes
    // of header and type, and the four marked bytes follow that header, at last + 20.
    const std::uint64_t last = 4 * (kForm + 8);
    ok = ok && putHeader(last + 12, "idx1", 4, nullptr) && pwrite(fd, "MARK", 4, static_cast<off_t>(last + 20)) == 4;
    close(fd);
    if (!ok)
        GTEST_SKIP() << "no sparse files here";

    HMMIO mmio = mmioOpen(const_cast<LPSTR>(temp.path().c_str()), nullptr, MMIO_READ);
    ASSERT_NE(mmio, 0);
    EXPECT_EQ(mmioSeeki64(mmio, 0, SEEK_END), std::int64_t { 0x140000000 });
    EXPECT_EQ(mmioSeek(mmio, 0, SEEK_END), -1) << "the end cannot be named in 32 bits";
    ASSERT_EQ(mmioSeeki64(mmio, 0, SEEK_SET), 0);
    MMCKINFO form {};
    for (int n = 0; n < 5; ++n) {
        ASSERT_EQ(mmioDescend(mmio, &form, nullptr, 0), MMSYSERR_NOERROR) << n;
        EXPECT_EQ(mmioDataOffset(form), n * (kForm + 8) + 8) << n;
        // The last form is not left, since the search for idx1 has to begin inside it.
        if (n < 4) {
            ASSERT_EQ(mmioAscend(mmio, &form, 0), MMSYSERR_NOERROR) << n;
        }
    }
    // The fifth form's data offset is 0x100000028: 1 in the upper half and 0x28 in the lower.
    EXPECT_EQ(form.dwDataOffsetHigh, 1u);
    MMCKINFO index {};
    index.ckid = mmioFOURCC('i', 'd', 'x', '1');
    ASSERT_EQ(mmioDescend(mmio, &index, &form, MMIO_FINDCHUNK), MMSYSERR_NOERROR);
    EXPECT_EQ(mmioDataOffset(index), last + 20);
    char mark[4] = {};
    EXPECT_EQ(mmioRead(mmio, mark, 4), 4);
    EXPECT_EQ(std::string(mark, 4), "MARK");
    mmioClose(mmio, 0);
}

TEST(MmioDescend, ManySmallChunksAreSearchedToTheEnd)
{
    // Empty chunks are bare 8-byte headers, 1,600,000 bytes in all. A search that called itself
    // once per chunk could run out of stack here.
    std::vector<Chunk> chunks(200000, chunk("JUNK"));
    Reader r(avi::serialize(chunks));
    MMCKINFO ck;
    EXPECT_EQ(r.find(ck, nullptr, MMIO_FINDRIFF, "AVI "), MMIOERR_CHUNKNOTFOUND);
    EXPECT_EQ(r.find(ck, nullptr, MMIO_FINDCHUNK, "idx1"), MMIOERR_CHUNKNOTFOUND);
}

TEST(MmioDescend, ShortAndEmptyFiles)
{
    // The whole form is 12 bytes. The lengths leave nothing, part of the id, a full header without
    // its type, and a type one byte short; none may count as a form.
    for (std::size_t length : { 0, 3, 8, 11 }) {
        Reader r(avi::truncated(avi::serialize(riff("AVI ", {})), length));
        MMCKINFO ck;
        EXPECT_EQ(r.find(ck, nullptr, MMIO_FINDRIFF, "AVI "), MMIOERR_CHUNKNOTFOUND) << length;
    }
}

TEST(MmioRead, SmallAndLargeReadsAtAnyPositionMatchTheFile)
{
    Bytes bytes(100000);
    // A fixed seed gives the same bytes, positions and sizes in each run, so a failure can be
    // repeated.
    std::mt19937 random(7);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(random());
    Reader r(bytes);
    // Positions reach 10 bytes past the end, which a seek accepts. Two reads out of three are
    // under 16 bytes, the rest up to 9000.
    std::uniform_int_distribution<int> position(0, 100010);
    std::uniform_int_distribution<int> size(0, 9000);
    for (int i = 0; i < 2000; ++i) {
        const int at = position(random);
        const int count = i % 3 == 0 ? size(random) : size(random) % 16;
        ASSERT_EQ(mmioSeek(*r, at, SEEK_SET), at);
        Bytes got(static_cast<std::size_t>(count));
        const LONG n = mmioRead(*r, reinterpret_cast<HPSTR>(got.data()), count);
        // Clamped at both ends: 12 bytes asked for at 99995 give 5, and at 100005 the difference
        // of -5 becomes 0.
        const int expected = std::max(0, std::min(count, 100000 - at));
        ASSERT_EQ(n, expected) << at << " " << count;
        ASSERT_TRUE(std::equal(got.begin(), got.begin() + n, bytes.begin() + at));
        ASSERT_EQ(r.position(), at + n);
    }
}

TEST(MmioSeek, EndGivesTheLengthAndBadSeeksFail)
{
    Reader r(Bytes(1234));
    EXPECT_EQ(mmioSeek(*r, 0, SEEK_END), 1234);
    EXPECT_EQ(mmioSeek(*r, -4, SEEK_CUR), 1230);
    // 1230 - 2000 lies before the start: the seek is refused and the position stays at 1230.
    EXPECT_EQ(mmioSeek(*r, -2000, SEEK_CUR), -1);
    EXPECT_EQ(r.position(), 1230);
    EXPECT_EQ(mmioRead(*r, nullptr, -1), -1);
}

TEST(MmioOpen, StartsAtTheHandlesPositionAndCloseKeepsTheHandle)
{
    Bytes bytes = { 1, 2, 3, 4, 5, 6 };
    HFILE file = platform::openMemoryFile(bytes);
    _llseek(file, 4, FILE_BEGIN);
    MMIOINFO info {};
    info.adwInfo[0] = static_cast<DWORD>(static_cast<std::int32_t>(file));
    HMMIO mmio = mmioOpen(nullptr, &info, MMIO_READ);
    ASSERT_NE(mmio, 0);
    char got = 0;
    // The handle stood at 4, so the first byte read is the fifth, whose value is 5.
    EXPECT_EQ(mmioRead(mmio, &got, 1), 1);
    EXPECT_EQ(got, 5);
    EXPECT_EQ(mmioClose(mmio, MMIO_FHOPEN), MMSYSERR_NOERROR);
    EXPECT_EQ(_llseek(file, 0, FILE_BEGIN), 0) << "the file handle is still open";

    mmio = mmioOpen(nullptr, &info, MMIO_READ);
    // Counted after the second open, so the difference shows the effect of the close alone.
    const std::size_t openFiles = platform::openFileCount();
    EXPECT_EQ(mmioClose(mmio, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(platform::openFileCount(), openFiles - 1) << "without MMIO_FHOPEN the handle goes too";
    EXPECT_EQ(mmioClose(mmio, 0), MMSYSERR_INVALHANDLE);
}

TEST(MmioOpen, Failures)
{
    MMIOINFO info {};
    info.adwInfo[0] = 999; // no such file handle
    EXPECT_EQ(mmioOpen(nullptr, &info, MMIO_READ), 0);
    EXPECT_EQ(info.wErrorRet, MMIOERR_CANNOTOPEN);

    char missing[] = "/nonexistent/movie.avi";
    EXPECT_EQ(mmioOpen(missing, &info, MMIO_READ), 0);
    EXPECT_EQ(info.wErrorRet, MMIOERR_FILENOTFOUND);

    // A memory file cannot be opened for writing. The handle still belongs to the test after the
    // refused open, which therefore closes it.
    Bytes bytes(4);
    HFILE file = platform::openMemoryFile(bytes);
    info.adwInfo[0] = static_cast<DWORD>(file);
    EXPECT_EQ(mmioOpen(nullptr, &info, MMIO_READWRITE), 0) << "read-only";
    _lclose(file);
}

} // namespace
