// The drawing libraries are loaded when first used: cairo (and what it
// brings: pixman, fontconfig, X11...) comes in when something is drawn, never
// for a report in text, in JSON, as a series or a check; nor FreeType, once
// the fonts' measures are remembered.

#include "platform/gdi/font.h"
#include "tests/support/cli_runner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(DrawingLibraries, AreLoadedOnlyWhenSomethingIsDrawn)
{
    cli::ScratchDir scratch;
    const std::string sample = (fs::path(MA_TEST_DATA_DIR) / "sample.avi").string();
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        bool draws;
    } cases[] = {
        { "the report", { sample }, false },
        { "--json", { sample, "--json" }, false },
        { "--check", { sample, "--check" }, false },
        { "--series", { sample, "-q", "--series", scratch / "s.csv" }, false },
        { "--save", { sample, "-q", "--save", scratch / "r.txt" }, false },
        { "--graph", { sample, "-q", "--graph", scratch / "g.png" }, true },
        { "--print-graph", { sample, "-q", "--print-graph", scratch / "g.pdf" }, true },
    };
    // The codec facts and the fonts' measures are learnt first, as on any
    // machine after its first run: the codec libraries, when asked, bring
    // cairo with them. Then the measures of the same fonts in another folder,
    // which hold beside them.
    cli::CliSetup setup;
    setup.cacheHome = scratch / "cache";
    cli::runCli({ sample }, scratch, setup);
    const fs::path fonts = scratch / "fonts";
    fs::create_directory(fonts);
    for (const char* font : { platform::kRegularFontPath, platform::kBoldFontPath, platform::kFixedFontPath,
             platform::kFixedBoldFontPath })
        fs::copy_file(font, fonts / fs::path(font).filename());
    cli::CliSetup otherFonts = setup;
    otherFonts.environment.push_back("MA_FONT_DIR=" + fonts.string());
    cli::runCli({ sample }, scratch, otherFonts);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string log = cli::loadedFiles(c.arguments, scratch, setup);
        if (log.find("analysis.zlx") == std::string::npos)
            GTEST_SKIP() << "the loader keeps no log here";
        for (const char* library : { "libcairo.so", "libpixman", "libfontconfig", "libX11", "libfreetype" })
            EXPECT_EQ(log.find(library) != std::string::npos, c.draws) << library;
        fs::remove(scratch.path() / "s.csv");
        fs::remove(scratch.path() / "r.txt");
        fs::remove(scratch.path() / "g.png");
        fs::remove(scratch.path() / "g.pdf");
    }
}

} // namespace
