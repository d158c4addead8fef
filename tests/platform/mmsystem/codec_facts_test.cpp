#include "platform/mmsystem/codec_facts.h"

#include "platform/mmsystem/codec_library.h"
#include "tests/support/cli_runner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using platform::codecs::CodecId;

constexpr FOURCC kCinepak = mmioFOURCC('c', 'v', 'i', 'd');

std::string replaced(std::string text, const std::string& what, const std::string& with)
{
    const auto at = text.find(what);
    if (at != std::string::npos)
        text.replace(at, what.size(), with);
    return text;
}

// Each test has a cache folder of its own and begins with nothing read; the
// process's own folder is put back after it.
class CodecFactsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!platform::codecs::available())
            GTEST_SKIP() << "no codec libraries on this machine";
        if (const char* old = std::getenv("XDG_CACHE_HOME"))
            previous_ = old;
        setenv("XDG_CACHE_HOME", scratch_.path().c_str(), 1);
        platform::codecs::forgetRecalledFacts();
        file_ = platform::codecs::codecFactsPath();
    }
    void TearDown() override
    {
        if (previous_.empty())
            unsetenv("XDG_CACHE_HOME");
        else
            setenv("XDG_CACHE_HOME", previous_.c_str(), 1);
        platform::codecs::forgetRecalledFacts();
    }

    // Asks for Cinepak's long name, as a run that names the compressor does.
    static std::string cinepakName()
    {
        auto names = platform::codecs::codecNames(platform::codecs::videoDecoderForTag(kCinepak));
        return names ? names->longName : std::string("(none)");
    }

    // What a run left in the file before its checksum line, changed by
    // `edit`, read afresh; with the old checksum line, the checksum of the
    // new content (as a file this program wrote would have) or none.
    enum class Seal { Kept, Resealed, None };
    template <typename Edit>
    void editFile(Edit edit, Seal seal = Seal::Resealed)
    {
        fs::remove(file_);
        platform::codecs::forgetRecalledFacts();
        cinepakName();
        std::string text = cli::readFile(file_);
        ASSERT_NE(text.find("=Pcinepak\\tCinepak"), std::string::npos) << text;
        const auto checksumAt = text.rfind("checksum\t");
        ASSERT_NE(checksumAt, std::string::npos) << text;
        std::string edited = edit(text.substr(0, checksumAt));
        if (seal == Seal::Resealed)
            edited = platform::codecs::sealedFacts(edited);
        else if (seal == Seal::Kept)
            edited += text.substr(checksumAt);
        cli::writeFile(file_, edited);
        platform::codecs::forgetRecalledFacts();
    }

    cli::ScratchDir scratch_;
    std::string previous_;
    std::string file_;
};

TEST_F(CodecFactsTest, TheFileIsUnderTheCacheFolder)
{
    EXPECT_EQ(file_, (scratch_.path() / "movie-analysis" / "codec-facts").string());
    setenv("XDG_CACHE_HOME", "relative/folder", 1);
    EXPECT_EQ(platform::codecs::codecFactsPath().find("relative"), std::string::npos);
}

// A planted answer shows that a fresh read believes the file while the
// libraries are the same files.
TEST_F(CodecFactsTest, AnAnswerOfTheSameLibrariesIsBelieved)
{
    editFile([](const std::string& text) { return replaced(text, "\\tCinepak", "\\tPlanted"); });
    EXPECT_EQ(cinepakName(), "Planted");
}

// The same planted answer, in a file that is stale, cut short, damaged or
// edited without its checksum, is not believed: the libraries answer, and
// their answer is written anew.
TEST_F(CodecFactsTest, AStaleOrDamagedFileIsNotBelieved)
{
    struct {
        const char* name;
        std::string (*edit)(const std::string&);
        Seal seal = Seal::Resealed;
    } cases[] = {
        { "edited by hand, plausibly", [](const std::string& text) { return replaced(text, "\tCinepak", "\tCinepax"); },
            Seal::Kept },
        { "a library file changed size",
            [](const std::string& text) {
                std::string planted = replaced(text, "\\tCinepak", "\\tPlanted");
                const auto library = planted.find("library\t");
                const auto sizeAt = planted.find('\t', planted.find('\t', planted.find('\t', library + 8) + 1) + 1);
                return planted.insert(sizeAt + 1, "9");
            } },
        { "another build", [](const std::string& text) {
             return replaced(replaced(text, "\\tCinepak", "\\tPlanted"), "build\t", "build\t1");
         } },
        { "another library path", [](const std::string& text) {
             return replaced(replaced(text, "\\tCinepak", "\\tPlanted"), "path\t", "path\t/opt/lib");
         } },
        { "cut short", [](const std::string& text) { return replaced(text, "\\tCinepak", "\\tPlanted").substr(0, 40); },
            Seal::None },
        { "a bad escape", [](const std::string& text) { return replaced(text, "\\tCinepak", "\\qPlanted"); } },
        { "not the header", [](const std::string& text) {
             return replaced(replaced(text, "\\tCinepak", "\\tPlanted"), "codec-facts 2", "codec-facts 1");
         } },
        { "garbage", [](const std::string&) { return std::string("\x01\x02 garbage\n\xff"); } },
        { "a fact before its environment", [](const std::string& text) {
             return replaced(replaced(text, "\\tCinepak", "\\tPlanted"), "environment\n", "fact\tx\ty\nenvironment\n");
         } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        editFile(c.edit, c.seal);
        EXPECT_EQ(cinepakName(), "Cinepak");
        platform::codecs::forgetRecalledFacts();
        EXPECT_EQ(cinepakName(), "Cinepak");
        EXPECT_NE(cli::readFile(file_).find("=Pcinepak\\tCinepak"), std::string::npos);
    }
}

// Facts learnt under another library environment stay beside the current
// one's, and are believed again when that environment comes back.
TEST_F(CodecFactsTest, EnvironmentsAreKeptSideBySide)
{
    editFile([](const std::string& text) {
        // The same facts, planted, as if learnt under another library path.
        std::string other = replaced(replaced(text.substr(text.find("environment\n")), "\\tCinepak", "\\tElsewhere"),
                                     "path\t", "path\t/opt/other");
        return text + other;
    });
    EXPECT_EQ(cinepakName(), "Cinepak");
    const char* old = std::getenv("LD_LIBRARY_PATH");
    const std::string kept = old ? old : "";
    setenv("LD_LIBRARY_PATH", "/opt/other", 1);
    platform::codecs::forgetRecalledFacts();
    EXPECT_EQ(cinepakName(), "Elsewhere");
    if (old)
        setenv("LD_LIBRARY_PATH", kept.c_str(), 1);
    else
        unsetenv("LD_LIBRARY_PATH");
    platform::codecs::forgetRecalledFacts();
    EXPECT_EQ(cinepakName(), "Cinepak");
    const std::string text = cli::readFile(file_);
    EXPECT_NE(text.find("\\tElsewhere"), std::string::npos) << text;
}

// A cache folder that cannot be made costs the answers nothing.
TEST_F(CodecFactsTest, AnUnusableFolderOnlyMeansAsking)
{
    cli::writeFile(scratch_ / "a-file", "x");
    setenv("XDG_CACHE_HOME", (scratch_ / "a-file").c_str(), 1);
    platform::codecs::forgetRecalledFacts();
    EXPECT_EQ(cinepakName(), "Cinepak");
    EXPECT_NE(platform::codecs::decoderLibraryVersion(), 0u);
}

} // namespace
