/*
 * Checks the life of a movie reference and of the file behind it, and how HostCheckMovie
 * classifies files. A reference is counted by open, retain and close. Its file is opened and
 * closed separately, with nested opens sharing one handle. The fixture compares the counts of
 * movies and files around every test, so a test can prove that something was released simply by
 * ending.
 */
#include "host/internal.h"
#include "host/testing.h"
#include "host/zelminfo.h"

#include "platform/kernel/file.h"
#include "tests/support/avi_writer.h"
#include "tests/support/memory_movie.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using avi::Bytes;

// Movies and platform files are compared with their counts at the start, while open movie files
// have to be down to zero.
class HostMovies : public ::testing::Test {
protected:
    void SetUp() override
    {
        movies_ = host::detail::liveMovieCount();
        files_ = platform::openFileCount();
    }
    void TearDown() override
    {
        EXPECT_EQ(host::detail::liveMovieCount(), movies_);
        EXPECT_EQ(host::detail::openMovieFileCount(), 0u);
        EXPECT_EQ(platform::openFileCount(), files_);
    }
    std::size_t movies_ = 0;
    std::size_t files_ = 0;
};

TEST_F(HostMovies, RetainCountDecidesWhenTheMovieIsForgotten)
{
    // No such file is needed: opening only makes a reference, and the disk matters once the file
    // is opened or checked.
    MovieRef movie = HostOpenMovie("/some/movie.avi", 0, 0, kMovieFileTypeAvi);
    ASSERT_NE(movie, 0);
    HostRetainMovie(movie);
    // The count goes from 1 to 2 with the retain, back to 1 here and to 0 at the second close,
    // which forgets the movie.
    HostCloseMovie(movie);
    EXPECT_EQ(HostGetMovieFileType(movie), kMovieFileTypeAvi) << "one reference is left";
    HostCloseMovie(movie);
    EXPECT_EQ(HostGetMovieFileType(movie), 0u);
    EXPECT_EQ(HostCheckMovie(movie, nullptr, 1), kMovieCheckBadReference);
    HostCloseMovie(movie); // a forgotten reference is ignored
}

TEST_F(HostMovies, EachOpenIsItsOwnReferenceWithItsFileType)
{
    MovieRef a = HostOpenMovie("/a.avi", 0, 0, kMovieFileTypeAvi);
    // The same path gives a second reference of its own, and the file type is kept as passed.
    MovieRef b = HostOpenMovie("/a.avi", 0, 0, 0x54455854);
    EXPECT_NE(a, b);
    EXPECT_EQ(HostGetMovieFileType(b), 0x54455854u);
    // A null or empty path gives the null reference, so there is nothing to close.
    EXPECT_EQ(HostOpenMovie(nullptr, 0, 0, kMovieFileTypeAvi), 0);
    EXPECT_EQ(HostOpenMovie("", 0, 0, kMovieFileTypeAvi), 0);
    HostCloseMovie(a);
    HostCloseMovie(b);
}

TEST_F(HostMovies, NestedFileOpensShareOneHandle)
{
    avi::MemoryMovie movie(Bytes(100, 7));
    HFILE first = HostOpenMovieFile(movie.ref(), 0);
    ASSERT_GE(first, 0);
    EXPECT_EQ(HostOpenMovieFile(movie.ref(), 0), first);
    EXPECT_EQ(host::detail::openMovieFileCount(), 1u);
    HostCloseMovieFile(movie.ref());
    // The inner close only undoes the inner open. Seeking to the end returns the length, 100,
    // which a closed handle could not do.
    EXPECT_EQ(_llseek(first, 0, FILE_END), 100) << "still open for the outer user";
    HostCloseMovieFile(movie.ref());
    EXPECT_EQ(host::detail::openMovieFileCount(), 0u);
    // A failing seek shows that the handle itself was closed, not just the host's count lowered.
    EXPECT_EQ(_llseek(first, 0, FILE_END), -1);
    HostCloseMovieFile(movie.ref()); // one close too many is ignored
}

TEST_F(HostMovies, FileOfAMovieOnDisk)
{
    const Bytes content = avi::movieBytes(avi::normalMovie(3));
    avi::TempFile temp(content);
    MovieRef movie = HostOpenMovie(temp.path().c_str(), 0, 0, kMovieFileTypeAvi);
    HFILE file = HostOpenMovieFile(movie, 0);
    ASSERT_GE(file, 0);
    EXPECT_EQ(_llseek(file, 0, FILE_END), static_cast<LONG>(content.size()));
    HostCloseMovieFile(movie);
    HostCloseMovie(movie);
}

TEST_F(HostMovies, ClosingTheLastReferenceClosesAnOpenFile)
{
    Bytes bytes(10);
    MovieRef movie = host::testing::openMemoryMovie("m.avi", bytes);
    // The file is left open on purpose. The counts in TearDown show that closing the movie closed
    // it too.
    EXPECT_GE(HostOpenMovieFile(movie, 0), 0);
    HostCloseMovie(movie);
}

TEST_F(HostMovies, UnknownReferences)
{
    EXPECT_EQ(HostOpenMovieFile(0, 0), HFILE_ERROR);
    EXPECT_EQ(HostOpenMovieFile(12345, 0), HFILE_ERROR);
    EXPECT_EQ(HostGetMovieFileType(12345), 0u);
    EXPECT_EQ(HostCheckMovie(0, nullptr, 1), kMovieCheckBadReference);
    // These two return nothing to check. They have to leave the counts that TearDown compares
    // unchanged.
    HostRetainMovie(12345);
    HostCloseMovieFile(12345);
}

struct CheckCase {
    const char* name;
    Bytes bytes;
    std::int16_t expected;
};

// A case by its name; without it GoogleTest prints the record's bytes,
// padding and all.
void PrintTo(const CheckCase& c, std::ostream* out)
{
    *out << c.name;
}

// Deriving from HostMovies runs its leak checks for each classified file as well.
class HostCheckMovieTest : public HostMovies, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(HostCheckMovieTest, ClassifiesTheFile)
{
    avi::MemoryMovie movie(GetParam().bytes);
    // The buffer is optional: the checks elsewhere in these tests pass null.
    char info[22];
    EXPECT_EQ(HostCheckMovie(movie.ref(), info, 1), GetParam().expected);
}

using avi::chunk;
using avi::riff;

// An AVI form counts even behind a form of another type, so the search goes on past the first one.
// A RIFF form starts with a 4-byte id, a 4-byte size and a 4-byte type, so cutting at 9 bytes
// leaves one byte of the type. Empty and foreign content is reported as not AVI, which differs
// from unreadable.
INSTANTIATE_TEST_SUITE_P(
    Files, HostCheckMovieTest,
    ::testing::Values(CheckCase { "Movie", avi::movieBytes(avi::normalMovie(2)), kMovieCheckOk },
                      CheckCase { "OtherFormFirst",
                                  avi::serialize({ riff("WAVE", { chunk("data", Bytes(9)) }), riff("AVI ", {}) }),
                                  kMovieCheckOk },
                      CheckCase { "OnlyOtherForm", avi::serialize(riff("WAVE", {})), kMovieCheckNotAvi },
                      CheckCase { "Empty", {}, kMovieCheckNotAvi },
                      CheckCase { "NotRiff", Bytes(300, 'x'), kMovieCheckNotAvi },
                      CheckCase { "FormCutBeforeItsType", avi::truncated(avi::serialize(riff("AVI ", {})), 9),
                                  kMovieCheckNotAvi }),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(HostMovies, CheckOfFilesOnDisk)
{
    // The reference itself is valid, so the check reports the missing file and not a bad
    // reference.
    MovieRef missing = HostOpenMovie("/nonexistent/dir/movie.avi", 0, 0, kMovieFileTypeAvi);
    EXPECT_EQ(HostCheckMovie(missing, nullptr, 1), kMovieCheckNoSuchFile);
    HostCloseMovie(missing);

    // A directory exists but cannot be read as a file.
    MovieRef directory = HostOpenMovie(std::filesystem::temp_directory_path().c_str(), 0, 0, kMovieFileTypeAvi);
    EXPECT_EQ(HostCheckMovie(directory, nullptr, 1), kMovieCheckUnreadable);
    HostCloseMovie(directory);

    avi::TempFile temp(avi::movieBytes(avi::normalMovie(2)));
    MovieRef movie = HostOpenMovie(temp.path().c_str(), 0, 0, kMovieFileTypeAvi);
    EXPECT_EQ(HostCheckMovie(movie, nullptr, 1), kMovieCheckOk);
    HostCloseMovie(movie);
}

TEST_F(HostMovies, CheckLeavesAnOpenFileOpen)
{
    avi::MemoryMovie movie(avi::movieBytes(avi::normalMovie(2)));
    HFILE file = HostOpenMovieFile(movie.ref(), 0);
    EXPECT_EQ(HostCheckMovie(movie.ref(), nullptr, 1), kMovieCheckOk);
    EXPECT_EQ(host::detail::openMovieFileCount(), 1u);
    // Seeking by zero from the current position moves nothing and fails only if the check closed
    // the handle.
    EXPECT_NE(_llseek(file, 0, FILE_CURRENT), -1);
    HostCloseMovieFile(movie.ref());
}

} // namespace
