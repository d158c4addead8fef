/*
 * Looks up video decompressors by a stream's compression code and checks which one answers, what
 * it says of itself and how its handle behaves. The tests build a format with videoFormat, pass it
 * to ICLocate, mostly through locate, read the record with ICGetInfo and end with ICClose. The
 * number of open compressors is shared by the process, and the Vcm fixture compares it before and
 * after a test, so a handle that was located must also be closed. The death tests do without the
 * fixture, because they ask whether the libraries were loaded at all.
 */
#include "platform/mmsystem/vcm.h"

#include "platform/mmsystem/codec_library.h"
#include "tests/platform/mmsystem/codec_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>

namespace {

// The array holds four letters and the closing NUL, so a literal of another length does not
// compile.
FOURCC fourcc(const char (&code)[5]) { return mmioFOURCC(code[0], code[1], code[2], code[3]); }

// A 320 by 240 picture of 24 bits; the compression alone differs between cases.
BITMAPINFOHEADER videoFormat(DWORD compression)
{
    BITMAPINFOHEADER format {};
    format.biSize = sizeof format;
    format.biWidth = 320;
    format.biHeight = 240;
    format.biPlanes = 1;
    format.biBitCount = 24;
    format.biCompression = compression;
    return format;
}

// Passes no handler code, so the input's compression has to find the compressor. A null `out`
// leaves the output format open.
HIC locate(const BITMAPINFOHEADER& in, WORD mode = ICMODE_DECOMPRESS, const BITMAPINFOHEADER* out = nullptr)
{
    return ICLocate(ICTYPE_VIDEO, 0, &in, out, mode);
}

class Vcm : public testing::Test {
protected:
    void SetUp() override
    {
        // Skipping here keeps the test body from running, but GoogleTest still calls TearDown,
        // which then compares with the initial zero.
        if (!platform::codecs::available())
            GTEST_SKIP() << "libavcodec and libavformat are not installed";
        openBefore = platform::openCompressorCount();
    }
    void TearDown() override { EXPECT_EQ(platform::openCompressorCount(), openBefore) << "a compressor left open"; }

    std::size_t openBefore = 0;
};

// Names and descriptions as ffprobe prints them for such a stream (codec_name,
// codec_long_name).
struct LocateCase {
    const char* label;
    DWORD compression;
    const char* name; // null: no compressor
    const char* description;
};

// Several codes may lead to one decoder: FMP4, XVID and DIVX all give mpeg4. A null name expects a
// handle of 0.
const LocateCase kLocateCases[] = {
    { "BI_RGB needs none", BI_RGB, nullptr, nullptr },
    { "BI_RLE8", BI_RLE8, "msrle", "Microsoft RLE" },
    { "BI_RLE4 (the value 2)", BI_RLE4, "msrle", "Microsoft RLE" },
    { "cvid", fourcc("cvid"), "cinepak", "Cinepak" },
    { "CVID, the table holding only cvid", fourcc("CVID"), "cinepak", "Cinepak" },
    { "MJPG", fourcc("MJPG"), "mjpeg", "Motion JPEG" },
    { "FMP4", fourcc("FMP4"), "mpeg4", "MPEG-4 part 2" },
    { "XVID", fourcc("XVID"), "mpeg4", "MPEG-4 part 2" },
    { "DIVX", fourcc("DIVX"), "mpeg4", "MPEG-4 part 2" },
    { "H264", fourcc("H264"), "h264", "H.264 / AVC / MPEG-4 AVC / MPEG-4 part 10" },
    { "HFYU", fourcc("HFYU"), "huffyuv", "HuffYUV" },
    { "ZMBV", fourcc("ZMBV"), "zmbv", "Zip Motion Blocks Video" },
    { "dvsd", fourcc("dvsd"), "dvvideo", "DV (Digital Video)" },
    { "unknown FourCC", fourcc("QZQZ"), nullptr, nullptr },
};

TEST_F(Vcm, LocatesDecompressorByFormat)
{
    for (const auto& c : kLocateCases) {
        SCOPED_TRACE(c.label);
        const HIC compressor = locate(videoFormat(c.compression));
        if (!c.name) {
            EXPECT_EQ(compressor, 0);
            continue;
        }
        ASSERT_NE(compressor, 0);
        ICINFO info;
        // Filled with a byte other than zero, so a field left unwritten or a text without its NUL
        // would show.
        std::memset(&info, 0x5A, sizeof info);
        // Six 4-byte fields make 24 bytes, and the texts of 16, 128 and 128 bytes add 272: 296 in
        // all.
        EXPECT_EQ(ICGetInfo(compressor, &info, sizeof info), 296u);
        EXPECT_EQ(info.dwSize, 296u);
        EXPECT_EQ(info.fccType, fourcc("vidc"));
        EXPECT_STREQ(info.szName, c.name);
        EXPECT_STREQ(info.szDescription, c.description);
        EXPECT_NE(info.szDriver[0], '\0');
        EXPECT_EQ(ICClose(compressor), ICERR_OK);
    }
}

TEST_F(Vcm, InformationCopiesNoMoreThanAsked)
{
    const HIC compressor = locate(videoFormat(fourcc("cvid")));
    ASSERT_NE(compressor, 0);
    unsigned char record[400];
    std::memset(record, 0x5A, sizeof record);
    // The 30 bytes take in the first six letters of the name, at 24 to 29. Byte 30 keeps its
    // filling, as byte 296 does below when 400 are asked for.
    EXPECT_EQ(ICGetInfo(compressor, reinterpret_cast<ICINFO*>(record), 30), 30u);
    EXPECT_EQ(record[24], 'c') << "the name starts at byte 24";
    EXPECT_EQ(record[30], 0x5A);
    EXPECT_EQ(ICGetInfo(compressor, reinterpret_cast<ICINFO*>(record), sizeof record), 296u);
    EXPECT_EQ(record[296], 0x5A);
    EXPECT_EQ(ICClose(compressor), ICERR_OK);
}

TEST_F(Vcm, OffersOnlyVideoDecompression)
{
    const BITMAPINFOHEADER cinepak = videoFormat(fourcc("cvid"));
    const BITMAPINFOHEADER rgb = videoFormat(BI_RGB);
    const BITMAPINFOHEADER mjpeg = videoFormat(fourcc("MJPG"));
    // What is refused: another type, no input format, the compress and draw modes, and a
    // compressed output format.
    EXPECT_EQ(ICLocate(fourcc("audc"), 0, &cinepak, nullptr, ICMODE_DECOMPRESS), 0);
    EXPECT_EQ(ICLocate(ICTYPE_VIDEO, 0, nullptr, nullptr, ICMODE_DECOMPRESS), 0);
    EXPECT_EQ(locate(cinepak, ICMODE_COMPRESS), 0);
    EXPECT_EQ(locate(cinepak, ICMODE_DRAW), 0);
    EXPECT_EQ(locate(cinepak, ICMODE_DECOMPRESS, &mjpeg), 0) << "no compressor converts between compressed formats";

    // What is accepted: the type in capitals, an uncompressed output, and a handler code that does
    // not fit the input, here in the fast mode. Each handle is closed for the count in TearDown.
    const HIC upperType = ICLocate(fourcc("VIDC"), 0, &cinepak, nullptr, ICMODE_DECOMPRESS);
    EXPECT_NE(upperType, 0);
    ICClose(upperType);
    const HIC toRgb = locate(cinepak, ICMODE_DECOMPRESS, &rgb);
    EXPECT_NE(toRgb, 0);
    ICClose(toRgb);
    const HIC otherHandler = ICLocate(ICTYPE_VIDEO, fourcc("msvc"), &cinepak, nullptr, ICMODE_FASTDECOMPRESS);
    EXPECT_NE(otherHandler, 0) << "a handler code is only a first guess";
    ICClose(otherHandler);
}

// A stream's format block can be shorter than the record; only biCompression,
// which ends at byte 20, may be read.
TEST_F(Vcm, ReadsOnlyTheCompressionOfAShortFormat)
{
    const BITMAPINFOHEADER full = videoFormat(fourcc("cvid"));
    // The block is exactly 20 bytes on the heap, so a memory checker can catch a read past it. The
    // copied biSize still says 40, so the lookup cannot go by that field.
    auto block = std::make_unique<unsigned char[]>(20);
    std::memcpy(block.get(), &full, 20);
    const HIC compressor = ICLocate(ICTYPE_VIDEO, 0, reinterpret_cast<const BITMAPINFOHEADER*>(block.get()),
        nullptr, ICMODE_DECOMPRESS);
    EXPECT_NE(compressor, 0);
    ICClose(compressor);
}

TEST_F(Vcm, MisusedHandlesFailQuietly)
{
    const HIC compressor = locate(videoFormat(BI_RLE8));
    ASSERT_NE(compressor, 0);
    ICINFO info {};
    // A null record is refused while the handle is still open; the close after it succeeds.
    EXPECT_EQ(ICGetInfo(compressor, nullptr, sizeof info), 0u);
    EXPECT_EQ(ICClose(compressor), ICERR_OK);
    EXPECT_EQ(ICClose(compressor), ICERR_BADHANDLE) << "closed twice";
    EXPECT_EQ(ICGetInfo(compressor, &info, sizeof info), 0u) << "information after closing";
    EXPECT_EQ(ICClose(0), ICERR_BADHANDLE);
    EXPECT_EQ(ICClose(0xFFFF), ICERR_BADHANDLE);
    EXPECT_EQ(ICGetInfo(0, &info, sizeof info), 0u);

    // A caller that kept the old handle would otherwise reach the new compressor through it.
    const HIC again = locate(videoFormat(BI_RLE8));
    EXPECT_NE(again, compressor) << "a handle just closed is not handed out again at once";
    ICClose(again);
}

TEST_F(Vcm, AbsentLibrariesMeanNoCompressors)
{
    {
        // The inner block ends the pretence: the destructor puts the installed libraries back
        // before the next lookup.
        PretendCodecLibrariesAbsent absent;
        EXPECT_EQ(locate(videoFormat(fourcc("cvid"))), 0);
        EXPECT_EQ(locate(videoFormat(BI_RLE8)), 0);
    }
    const HIC compressor = locate(videoFormat(fourcc("cvid")));
    EXPECT_NE(compressor, 0) << "found again once the libraries are back";
    ICClose(compressor);
}

// Each runs in a fresh process, where nothing has loaded the libraries yet.
TEST(VcmDeathTest, NoLookupNoLibraries)
{
    // This style starts the test program anew for each child. A plain fork would inherit libraries
    // that an earlier test had loaded into this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // An expectation that failed in the child would not be counted here, so the exit code carries
    // the answer: 0 when no compressor was found and libavcodec is not mapped.
    EXPECT_EXIT(
        {
            const BITMAPINFOHEADER rgb = videoFormat(BI_RGB);
            const HIC none = locate(rgb);
            std::exit(none == 0 && !codecLibraryMapped() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "")
        << "uncompressed video";
    // Cinepak would need the libraries, unlike the case above. The pretence need not be undone, as
    // the child ends with it.
    EXPECT_EXIT(
        {
            platform::pretendCodecLibraries(platform::CodecLibraries::Absent);
            const BITMAPINFOHEADER cinepak = videoFormat(mmioFOURCC('c', 'v', 'i', 'd'));
            const HIC none = locate(cinepak);
            std::exit(none == 0 && !codecLibraryMapped() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "")
        << "libraries pretended absent";
}

} // namespace
