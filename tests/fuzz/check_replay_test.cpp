// Every input of the check's fuzz corpus, the reader's seeds and the sample
// movies, run as an ordinary test.
#include "fuzz/check_target.h"
#include "tests/fuzz/fuzz_replay.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using fuzz_replay::filesIn;

void run(const fs::path& file)
{
    SCOPED_TRACE(file.filename().string());
    const auto bytes = fuzz_replay::bytesOf(file);
    EXPECT_EQ(fuzz::RunCheck(bytes.data(), bytes.size()), 0);
}

TEST(CheckFuzzReplay, EveryCorpusInput)
{
    const auto files = filesIn(fuzz_replay::kCorpusRoot / "check");
    ASSERT_FALSE(files.empty()) << "no seeds";
    for (const fs::path& file : files)
        run(file);
    for (const fs::path& file : filesIn(fuzz_replay::kCorpusRoot / "read_movie"))
        run(file);
}

TEST(CheckFuzzReplay, SampleMovies)
{
    for (const fs::path& directory : { fs::path(MA_TEST_DATA_DIR), fs::path(MA_TEST_DATA_DIR) / "corpus" })
        for (const fs::path& file : filesIn(directory, ".avi"))
            run(file);
}

} // namespace
