/*
 * Builds small AVI movies in memory and checks what the host reports about them: the INFO items,
 * the timecode and reel name, and the file's name and path. A tree of chunks is serialized to
 * bytes and wrapped in a MemoryMovie, whose ref() is handed to the host's calls. For the INFO
 * items, infoItems fetches the chunk table and walks it with a cursor, and the tests compare the
 * sizes found with the text they put in.
 */
#include "host/settings.h"
#include "host/testing.h"
#include "host/zelminfo.h"
#include "tests/support/avi_writer.h"
#include "tests/support/memory_movie.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Keeps zero bytes inside the string, provided the caller builds it with an explicit length, as in
// std::string("Title\0\0", 7).
avi::Bytes text(const std::string& s)
{
    return avi::Bytes(s.begin(), s.end());
}

// A movie whose RIFF form holds an INFO list after its index.
avi::Chunk MovieWithInfo(std::vector<avi::Chunk> items)
{
    avi::MoviePlan plan = avi::normalMovie(3);
    avi::Chunk tree = avi::buildMovie(plan);
    tree.add(avi::list("INFO", std::move(items)));
    return tree;
}

struct Item {
    FOURCC ckid;
    std::int32_t size;
    std::int32_t offset;
};

// Collects the movie's INFO items in table order. The table's handle belongs to the caller and is
// disposed of here, after the entries have been copied.
std::vector<Item> infoItems(MovieRef movie)
{
    Handle table = nullptr;
    std::int32_t count = HostGetChunkTable(movie, &table);
    std::vector<Item> items;
    std::int32_t cursor = 0, size = 0, offset = 0;
    while (HostFindNextChunk(table, count, 0, mmioFOURCC('I', 'N', 'F', 'O'), &cursor, &size, &offset)) {
        // After a find the cursor stands one past the entry found, so the first entry leaves it at
        // 1 and is read at index 0.
        const auto* entry = reinterpret_cast<const HostChunkEntry*>(*table) + (cursor - 1);
        items.push_back({ entry->ckid, size, offset });
    }
    HostDisposeHandle(table);
    return items;
}

TEST(HostMovieInfo, ChunkTableListsInfoItemsWithoutTheirTrailingZeros)
{
    avi::Chunk tree = MovieWithInfo({ avi::chunk("INAM", text(std::string("Title\0\0", 7))),
        avi::chunk("ISFT", text("Lavf")), avi::chunk("ICMT", text(std::string("\0", 1))) });
    avi::MemoryMovie movie(avi::serialize(tree), "info.avi");

    std::vector<Item> items = infoItems(movie.ref());
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].ckid, mmioFOURCC('I', 'N', 'A', 'M'));
    // Seven bytes less two trailing zeros are 5. The item that is a lone zero byte is still
    // listed, with size 0.
    EXPECT_EQ(items[0].size, 5);
    EXPECT_EQ(static_cast<std::size_t>(items[0].offset), *avi::offsetOf(tree, "INAM"));
    EXPECT_EQ(items[1].size, 4);
    EXPECT_EQ(items[2].size, 0);
}

TEST(HostMovieInfo, AnItemIsReportedWithTheBytesTheFileHolds)
{
    // The last INFO item claims a megabyte the file does not have.
    avi::Chunk tree = MovieWithInfo({ avi::chunk("ICMT", text("short")).withSize(1 << 20) });
    avi::MemoryMovie movie(avi::serialize(tree), "lying.avi");
    std::vector<Item> items = infoItems(movie.ref());
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].size, 5);
}

// An item's text is a zero-terminated string, and an item's length is bounded
// by its list as well as by the file: the last item of a list in the header
// list must not take the next list's header for text.
TEST(HostMovieInfo, ItemsEndAtTheirFirstZeroAndAtTheirList)
{
    avi::MoviePlan plan = avi::normalMovie(3);
    avi::Chunk tree = avi::buildMovie(plan);
    avi::Chunk info = avi::list("INFO", { avi::chunk("ICMT", text(std::string("abc\0hidden", 10))),
                                          avi::chunk("ISFT", text("Lavf")).withSize(200) });
    // Inside the header list the file goes on after the INFO list, so its end alone would not cut
    // the claimed 200 bytes down to 4.
    tree.find("hdrl")->add(info);
    avi::MemoryMovie movie(avi::serialize(tree), "inner_zero.avi");
    std::vector<Item> items = infoItems(movie.ref());
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].size, 3) << "up to the first zero byte";
    EXPECT_EQ(items[1].size, 4) << "up to the end of its list";
}

TEST(HostMovieInfo, MoviListIsNeverEntered)
{
    avi::MoviePlan plan = avi::normalMovie(5);
    avi::MemoryMovie movie(avi::movieBytes(plan));
    Handle table = nullptr;
    std::int32_t count = HostGetChunkTable(movie.ref(), &table);
    // Without entries the loop below would pass without checking anything.
    ASSERT_GT(count, 0);
    const auto* entries = reinterpret_cast<const HostChunkEntry*>(*table);
    for (std::int32_t i = 0; i < count; ++i)
        EXPECT_NE(entries[i].listType, mmioFOURCC('m', 'o', 'v', 'i'));
    HostDisposeHandle(table);
}

TEST(HostMovieInfo, NoChunksForAFileThatIsNoAviMovie)
{
    avi::MemoryMovie movie(text("not a movie at all"));
    // Starts as a value that is not null, to show that the call itself clears it.
    Handle table = reinterpret_cast<Handle>(1);
    EXPECT_EQ(HostGetChunkTable(movie.ref(), &table), 0);
    EXPECT_EQ(table, nullptr);
    std::int32_t cursor = 0, size = 0, offset = 0;
    // A null table finds nothing, even when the count claims five entries.
    EXPECT_EQ(HostFindNextChunk(nullptr, 5, 0, mmioFOURCC('I', 'N', 'F', 'O'), &cursor, &size, &offset), 0);
}

TEST(HostMovieInfo, TimecodeComesFromTheFileUnlessTheUserSetsOne)
{
    avi::Chunk tree = MovieWithInfo({ avi::chunk("ISMP", text(std::string("01:02:03:04 and more text\0", 26))) });
    avi::MemoryMovie movie(avi::serialize(tree), "timecode.avi");

    HostTimecodeInfo info;
    HostGetTimecodeInfo(movie.ref(), &info);
    // The text in the file has 25 characters; the 17 kept run up to the "m" of "more".
    EXPECT_STREQ(info.timecode, "01:02:03:04 and m") << "at most 17 characters";
    EXPECT_STREQ(info.reelName, "");

    // The settings are found by the movie's name. The first string replaces the file's timecode
    // and the third gives the reel name.
    host::setMovieSettings("timecode.avi", { "10:00:00:00", "", "Reel 7", "" });
    HostGetTimecodeInfo(movie.ref(), &info);
    EXPECT_STREQ(info.timecode, "10:00:00:00");
    EXPECT_STREQ(info.reelName, "Reel 7");
    // Empties the settings again, because they are stored under the name and not in this movie
    // object.
    host::setMovieSettings("timecode.avi", {});
}

TEST(HostMovieInfo, NameIsTheLastComponentOfThePath)
{
    avi::MemoryMovie movie(avi::movieBytes(avi::normalMovie(1)), "/some/folder/clip.avi");
    Handle info = HostGetMovieFileInfo(movie.ref());
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(reinterpret_cast<const HostMovieFileInfo*>(*info)->name, "clip.avi");
    EXPECT_EQ(HostGetMovieFileInfo(0), nullptr);

    MovieFileSpec spec;
    HostGetMovieFileSpec(movie.ref(), &spec);
    EXPECT_STREQ(spec.path, "/some/folder/clip.avi");
    // Room for four characters and the terminator, so "clip.avi" is cut to "clip".
    char name[5];
    HostCopyNameText(HostPrepareNameText(spec.path), name, sizeof name);
    EXPECT_STREQ(name, "clip");
}

} // namespace
