// The files of a fuzz corpus, for the tests that replay them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fuzz_replay {

// Turns a corpus directory into sorted paths and each path into raw bytes, which the replay tests
// hand to the fuzz targets.
inline const std::filesystem::path kCorpusRoot = std::filesystem::path(MA_TEST_DATA_DIR) / ".." / ".." / "fuzz" / "corpus";

inline std::vector<std::filesystem::path> filesIn(const std::filesystem::path& directory, const std::string& extension = "")
{
    std::vector<std::filesystem::path> files;
    // A missing directory gives an empty list, so callers that need inputs must check for it.
    if (std::filesystem::is_directory(directory))
        for (const auto& entry : std::filesystem::directory_iterator(directory))
            if (entry.is_regular_file() && (extension.empty() || entry.path().extension() == extension))
                files.push_back(entry.path());
    // Directory iteration order is unspecified; sorting keeps the replay order repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

inline std::vector<std::uint8_t> bytesOf(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    // A file that cannot be opened reads as empty.
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

} // namespace fuzz_replay
