// A font nobody sees drawn measures with the glyphs and advances FreeType gave
// before, remembered in the cache folder: exactly FreeType's, whether learnt
// now or read back; what the file says is believed only while it is as this
// program wrote it.

#include "platform/gdi/font.h"
#include "platform/kernel/code_page.h"
#include "platform/kernel/remembered_facts.h"
#include "tests/support/cli_runner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::Fallback;
using platform::RealizedFont;

// Fields not set here stay zero, the face name among them, so a font is chosen by height, weight
// and pitch alone. As in Windows, a negative height gives the character height and a positive one
// the height of the whole cell.
LOGFONT logFont(int height, int weight, BYTE pitchAndFamily)
{
    LOGFONT font {};
    font.lfHeight = static_cast<std::int16_t>(height);
    font.lfWeight = static_cast<std::int16_t>(weight);
    font.lfPitchAndFamily = pitchAndFamily;
    return font;
}

// Each test has a cache folder of its own and begins with no font realised.
class FontFactsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!platform::fontFilesProblem().empty())
            GTEST_SKIP() << platform::fontFilesProblem();
        if (const char* old = std::getenv("XDG_CACHE_HOME"))
            previous_ = old;
        // The folder is changed before the realised fonts are dropped, so the next font realised
        // looks for its facts in this test's folder and not in memory left by an earlier test.
        setenv("XDG_CACHE_HOME", scratch_.path().c_str(), 1);
        platform::forgetRealizedFonts();
        file_ = (scratch_.path() / "movie-analysis" / "font-facts").string();
    }
    void TearDown() override
    {
        // An empty previous_ stands for a variable that was unset, so it is removed rather than
        // set to an empty string.
        if (previous_.empty())
            unsetenv("XDG_CACHE_HOME");
        else
            setenv("XDG_CACHE_HOME", previous_.c_str(), 1);
        platform::forgetRealizedFonts();
    }

    cli::ScratchDir scratch_;
    std::string previous_;
    std::string file_;
};

// The font realised with Fallback::Sought is the reference, and the one with Fallback::Unsought
// must agree with it.
TEST_F(FontFactsTest, UnseenFontsMeasureAsFreeTypeDoesLearntOrReadBack)
{
    const struct {
        int height;
        int weight;
        BYTE pitchAndFamily;
    } fonts[] = {
        { -11, FW_NORMAL, VARIABLE_PITCH }, { -11, FW_BOLD, VARIABLE_PITCH }, { -13, FW_NORMAL, VARIABLE_PITCH },
        { 20, FW_NORMAL, VARIABLE_PITCH }, { -12, FW_NORMAL, FIXED_PITCH }, { -12, FW_BOLD, FIXED_PITCH },
    };
    // Both passes run the same code and differ in what they find: the first starts with an empty
    // cache folder, the second with the file the first one left.
    for (const char* pass : { "learnt", "read back" }) {
        SCOPED_TRACE(pass);
        for (const auto& f : fonts) {
            SCOPED_TRACE(f.height);
            SCOPED_TRACE(f.weight);
            const LOGFONT font = logFont(f.height, f.weight, f.pitchAndFamily);
            auto seen = platform::realizeFont(font, 1.0, Fallback::Sought);
            auto unseen = platform::realizeFont(font, 1.0, Fallback::Unsought);
            EXPECT_EQ(unseen->metrics().height, seen->metrics().height);
            EXPECT_EQ(unseen->metrics().aveCharWidth, seen->metrics().aveCharWidth);
            for (unsigned byte = 0; byte < 256; ++byte) {
                const char32_t c = platform::codePageCharacter(static_cast<unsigned char>(byte));
                const RealizedFont::Glyph s = seen->glyph(c);
                const RealizedFont::Glyph u = unseen->glyph(c);
                // A character DejaVu lacks is the missing-glyph box unseen,
                // where a seen font takes it from the fallback face.
                if (s.face == platform::GlyphFace::Chosen) {
                    EXPECT_EQ(u.index, s.index) << byte;
                    EXPECT_EQ(u.advance, s.advance) << byte;
                } else {
                    // Index 0 is the missing glyph in a font file. The advance is not compared
                    // here, since the seen font's belongs to another face.
                    EXPECT_EQ(u.index, 0u) << byte;
                }
            }
        }
        // Shows that the advances have reached the file, without which the second pass would
        // merely learn them again.
        EXPECT_NE(cli::readFile(file_).find("fact\tadvances "), std::string::npos);
        platform::forgetRealizedFonts();
    }
}

// The advances line of the regular file at 11 pixels, with the entry of `byte`
// replaced by `entry`.
std::string planted(const std::string& text, unsigned byte, const std::string& entry)
{
    // The key ends in a tab, so that a size of 11 cannot match a longer number beginning with the
    // same digits.
    const std::string question = "advances " + platform::fontFilePath(platform::kRegularFontPath) + " 11\t";
    const auto line = text.find(question);
    if (line == std::string::npos)
        return text;
    std::size_t at = line + question.size();
    // Entries stand in byte order with one space between them, so passing `byte` spaces reaches
    // the wanted one: for 'A', 65 spaces lead to the 66th entry.
    for (unsigned i = 0; i < byte; ++i)
        at = text.find(' ', at) + 1;
    // The last entry of the line ends at the newline instead of a space.
    const auto end = text.find_first_of(" \n", at);
    return text.substr(0, at) + entry + text.substr(end);
}

// Learns the true advance of 'A', then puts altered copies of the file in its place and sees which
// advance comes back.
TEST_F(FontFactsTest, AnAdvanceReadBackIsBelievedOnlyFromAFileAsWritten)
{
    // Height, weight and pitch must pick the line that planted() edits, the regular file at 11
    // pixels.
    const LOGFONT font = logFont(-11, FW_NORMAL, VARIABLE_PITCH);
    const int learnt = platform::realizeFont(font, 1.0, Fallback::Unsought)->glyph('A').advance;
    platform::forgetRealizedFonts();
    const std::string written = cli::readFile(file_);
    const auto checksumAt = written.rfind("checksum\t");
    ASSERT_NE(checksumAt, std::string::npos) << written;
    const std::string body = written.substr(0, checksumAt);

    // An entry is a glyph index and an advance joined by a colon. Four cases are sealed again with
    // a fitting checksum, so what is refused there is the content itself; the edited one keeps the
    // old checksum. The first case expects 99, which proves that the planting works and that the
    // file is really read: had planted() found no line, the learnt advance would come back.
    const struct {
        const char* name;
        std::string file;
        int advance;
    } cases[] = {
        { "as written, with a planted advance", platform::sealedFacts(planted(body, 'A', "36:99")), 99 },
        { "edited without its checksum", planted(body, 'A', "36:99") + written.substr(checksumAt), learnt },
        { "an advance past any size", platform::sealedFacts(planted(body, 'A', "36:99999999")), learnt },
        { "an entry without its glyph", platform::sealedFacts(planted(body, 'A', "99")), learnt },
        { "cut short", platform::sealedFacts(body.substr(0, body.size() / 2) + "\n"), learnt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The file must be in place before the font is realised, and the font forgotten
        // afterwards, or the next case would be answered from memory.
        cli::writeFile(file_, c.file);
        EXPECT_EQ(platform::realizeFont(font, 1.0, Fallback::Unsought)->glyph('A').advance, c.advance);
        platform::forgetRealizedFonts();
    }
}

} // namespace
