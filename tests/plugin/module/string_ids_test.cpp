// Every string number of string_ids.h has its string in analysis.rc, every
// string of the script is named by one of them, and every number is used by
// the plug-in's code; and each result of ReadMovie raises its own alert.
#include "plugin/module/string_ids.h"
#include "plugin/movie/movie_record.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string readWhole(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The IDS_ names of the header with their numbers.
std::map<std::string, int> definedIds()
{
    const std::string header = readWhole(fs::path(MA_SOURCE_DIR) / "plugin/module/string_ids.h");
    const std::regex define(R"(#define\s+(IDS_\w+)\s+(\d+))");
    std::map<std::string, int> ids;
    for (auto it = std::sregex_iterator(header.begin(), header.end(), define); it != std::sregex_iterator(); ++it)
        ids[(*it)[1].str()] = std::stoi((*it)[2].str());
    return ids;
}

// The names the string table of the resource script gives its strings, and
// any entry that is not given by one.
void scriptEntries(std::multiset<std::string>* named, std::vector<std::string>* unnamed)
{
    const std::string script = readWhole(fs::path(MA_SOURCE_DIR) / "plugin/window/analysis.rc");
    const std::size_t table = script.find("STRINGTABLE");
    ASSERT_NE(table, std::string::npos);
    std::istringstream lines(script.substr(script.find("BEGIN", table)));
    const std::regex entry(R"(^\s*PLUGIN_STRING_BASE \+ (IDS_\w+), ")");
    std::string line;
    std::getline(lines, line); // BEGIN
    while (std::getline(lines, line) && line.rfind("END", 0) != 0) {
        std::smatch match;
        if (std::regex_search(line, match, entry))
            named->insert(match[1].str());
        else
            unnamed->push_back(line);
    }
}

// Every use of an IDS_ name in the plug-in's C++ sources.
std::set<std::string> usedIds()
{
    std::set<std::string> used;
    const std::regex name(R"(\bIDS_\w+)");
    for (const auto& file : fs::recursive_directory_iterator(fs::path(MA_SOURCE_DIR) / "plugin")) {
        const std::string extension = file.path().extension().string();
        if (file.path().filename() == "string_ids.h" || (extension != ".cpp" && extension != ".h"))
            continue;
        const std::string text = readWhole(file.path());
        for (auto it = std::sregex_iterator(text.begin(), text.end(), name); it != std::sregex_iterator(); ++it)
            used.insert(it->str());
    }
    return used;
}

TEST(StringIds, EveryNumberHasOneStringAndEveryStringANumber)
{
    const std::map<std::string, int> ids = definedIds();
    ASSERT_EQ(ids.size(), static_cast<std::size_t>(PLUGIN_STRING_COUNT));
    std::set<int> numbers;
    for (const auto& [name, number] : ids) {
        EXPECT_TRUE(numbers.insert(number).second) << name << " repeats number " << number;
        EXPECT_GE(number, 1) << name;
        EXPECT_LE(number, PLUGIN_STRING_COUNT) << name;
    }

    std::multiset<std::string> named;
    std::vector<std::string> unnamed;
    scriptEntries(&named, &unnamed);
    for (const std::string& line : unnamed)
        ADD_FAILURE() << "a string without its number's name: " << line;
    for (const auto& [name, number] : ids)
        EXPECT_EQ(named.count(name), 1u) << name << " needs exactly one string in analysis.rc";
    for (const std::string& name : named)
        EXPECT_TRUE(ids.count(name)) << name << " is not defined in string_ids.h";
}

TEST(StringIds, EveryStringIsUsed)
{
    const std::set<std::string> used = usedIds();
    for (const auto& [name, number] : definedIds())
        EXPECT_TRUE(used.count(name)) << name << " (" << number << ") is used nowhere in plugin/";
    for (const std::string& name : used)
        EXPECT_TRUE(definedIds().count(name)) << name << " is used but not defined";
}

TEST(StringIds, EveryFailedReadRaisesItsAlert)
{
    struct Case {
        std::int16_t result;
        std::int16_t alert;
    };
    const Case cases[] = {
        { kReadMovieOk, 0 },
        { kReadMovieCannotOpen, IDS_MOVIE_CORRUPT },
        { kReadMovieBadStructure, IDS_BAD_HEADER },
        { kReadMovieReadError, IDS_READ_ERROR },
        { kReadMovieOutOfMemory, IDS_OUT_OF_MEMORY },
        // A result no reader gives still tells the user something went wrong.
        { kReadMovieResultLimit, IDS_MOVIE_CORRUPT },
        { -1, IDS_MOVIE_CORRUPT },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadMovieAlert(c.result), c.alert) << "result " << c.result;
}

TEST(StringIds, EveryIndexSourceHasItsNames)
{
    for (std::int16_t source = 0; source < kIndexSourceCount; ++source) {
        EXPECT_STRNE(IndexSourceNameOf(source).key, "unknown") << source;
        EXPECT_STRNE(IndexSourceNameOf(source).words, "unknown") << source;
    }
    EXPECT_STREQ(IndexSourceNameOf(kIndexFromChunks).key, "rebuilt");
    EXPECT_STREQ(IndexSourceNameOf(kIndexSourceCount).key, "unknown");
}

} // namespace
