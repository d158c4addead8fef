// The command line carries the host, the platform and its C++ runtime inside
// itself (app/CMakeLists.txt): whatever it does, the loader opens no
// libstdc++.so of its own and no libzelminfo.so or libplatform.so, whose
// second copy of the windows, files and memory the plug-in module would
// otherwise find beside the program's. The sanitizer build links the shared
// libraries instead.

#include "tests/support/cli_runner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(ProgramLayout, TheCommandLineLoadsNoSharedCopyOfTheSystem)
{
    if (!MA_CLI_CARRIES_SYSTEM)
        GTEST_SKIP() << "this build links the command line against the shared libraries";
    cli::ScratchDir scratch;
    const std::string sample = (fs::path(MA_TEST_DATA_DIR) / "sample.avi").string();
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        bool freshCache; // the codec libraries asked, which bring a libstdc++.so of their own
    } cases[] = {
        { "the report", { sample }, false },
        { "--json", { sample, "--json" }, false },
        { "--series", { sample, "-q", "--series", scratch / "s.csv" }, false },
        { "--graph", { sample, "-q", "--graph", scratch / "g.png" }, false },
        { "--print-graph", { sample, "-q", "--print-graph", scratch / "g.pdf" }, false },
        { "two workers", { "-j", "2", sample, sample, sample }, false },
        { "the codec libraries asked", { sample }, true },
    };
    cli::CliSetup remembered;
    remembered.cacheHome = scratch / "cache";
    cli::runCli({ sample }, scratch, remembered);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cli::CliSetup setup = remembered;
        if (c.freshCache)
            setup.cacheHome = scratch / "fresh-cache";
        const std::string log = cli::loadedFiles(c.arguments, scratch, setup);
        if (log.find("analysis.zlx") == std::string::npos)
            GTEST_SKIP() << "the loader keeps no log here";
        EXPECT_EQ(log.find("libplatform.so"), std::string::npos);
        EXPECT_EQ(log.find("libzelminfo.so"), std::string::npos);
        if (!c.freshCache) {
            EXPECT_EQ(log.find("libstdc++.so"), std::string::npos);
        }
        fs::remove(scratch.path() / "s.csv");
        fs::remove(scratch.path() / "g.png");
        fs::remove(scratch.path() / "g.pdf");
    }
}

} // namespace
