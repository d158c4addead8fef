// Every input of the movie reader's fuzz corpus, run as an ordinary test.
#include "fuzz/read_movie_target.h"
#include "tests/fuzz/fuzz_replay.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using fuzz_replay::filesIn;

// Feeds seeds and sample movies through RunReadMovie one file at a time, expecting zero for each.
const fs::path kCorpus = fuzz_replay::kCorpusRoot / "read_movie";

void run(const fs::path& file)
{
    // The loops share one assertion, so the trace tells which file failed.
    SCOPED_TRACE(file.filename().string());
    const auto bytes = fuzz_replay::bytesOf(file);
    EXPECT_EQ(fuzz::RunReadMovie(bytes.data(), bytes.size()), 0);
}

TEST(ReadMovieFuzzReplay, EveryCorpusInput)
{
    const auto files = filesIn(kCorpus);
    // Without this, an absent corpus would pass with nothing run.
    ASSERT_FALSE(files.empty()) << "no seeds in " << kCorpus;
    for (const fs::path& file : files)
        run(file);
}

TEST(ReadMovieFuzzReplay, SampleMovies)
{
    // filesIn does not descend into subdirectories, so "corpus" is listed separately.
    for (const fs::path& directory : { fs::path(MA_TEST_DATA_DIR), fs::path(MA_TEST_DATA_DIR) / "corpus" })
        for (const fs::path& file : filesIn(directory, ".avi"))
            run(file);
}

} // namespace
