// Every input of the movie reader's fuzz corpus, run as an ordinary test.
#include "fuzz/read_movie_target.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kCorpus = fs::path(MA_TEST_DATA_DIR) / ".." / ".." / "fuzz" / "corpus" / "read_movie";

std::vector<fs::path> filesIn(const fs::path& directory, const std::string& extension = "")
{
    std::vector<fs::path> files;
    if (fs::is_directory(directory))
        for (const auto& entry : fs::directory_iterator(directory))
            if (entry.is_regular_file() && (extension.empty() || entry.path().extension() == extension))
                files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

void run(const fs::path& file)
{
    SCOPED_TRACE(file.filename().string());
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(fuzz::RunReadMovie(bytes.data(), bytes.size()), 0);
}

TEST(ReadMovieFuzzReplay, EveryCorpusInput)
{
    const auto files = filesIn(kCorpus);
    ASSERT_FALSE(files.empty()) << "no seeds in " << kCorpus;
    for (const fs::path& file : files)
        run(file);
}

TEST(ReadMovieFuzzReplay, SampleMovies)
{
    for (const fs::path& directory : { fs::path(MA_TEST_DATA_DIR), fs::path(MA_TEST_DATA_DIR) / "corpus" })
        for (const fs::path& file : filesIn(directory, ".avi"))
            run(file);
}

} // namespace
