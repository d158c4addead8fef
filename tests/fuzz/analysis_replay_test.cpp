// Every input of the whole-analysis and the graph fuzz corpora, and the
// reader's seeds and the sample movies, run through the fuzz targets' bodies
// as ordinary tests; the sanitizer builds catch a return of any fault.
#include "fuzz/analysis_target.h"
#include "fuzz/graph_target.h"
#include "host/application.h"
#include "tests/fuzz/fuzz_replay.h"
#include "tests/support/plugin_module.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using fuzz_replay::bytesOf;
using fuzz_replay::filesIn;
using fuzz_replay::kCorpusRoot;

// The host's frame window is there, as in the application and the fuzzers: it
// holds the fonts the host hands out for the whole session.
class WithFrameWindow : public PluginModuleTest {
protected:
    void SetUp() override
    {
        PluginModuleTest::SetUp();
        ASSERT_NE(host::createFrameWindow(640, 480), 0);
    }
    void TearDown() override
    {
        host::destroyFrameWindow();
        PluginModuleTest::TearDown();
    }
};

class AnalysisFuzzReplay : public WithFrameWindow { };

TEST_F(AnalysisFuzzReplay, FindingsSeedsAndSampleMovies)
{
    auto files = filesIn(kCorpusRoot / "analysis");
    ASSERT_FALSE(files.empty()) << "no inputs in " << kCorpusRoot / "analysis";
    for (const auto& more : { filesIn(kCorpusRoot / "read_movie"), filesIn(MA_TEST_DATA_DIR, ".avi") })
        files.insert(files.end(), more.begin(), more.end());
    for (const auto& file : files) {
        const auto bytes = bytesOf(file);
        std::string report;
        EXPECT_EQ(fuzz::RunAnalysis(bytes.data(), bytes.size(), &report), 0) << file.filename();
        // However damaged the movie, the report is composed and starts with its name.
        EXPECT_EQ(report.rfind("Movie: fuzz.avi\r\n", 0), 0u) << file.filename() << ": " << report.substr(0, 80);
    }
}

class GraphFuzzReplay : public WithFrameWindow { };

TEST_F(GraphFuzzReplay, FindingsAndSeeds)
{
    const auto files = filesIn(kCorpusRoot / "graph");
    ASSERT_FALSE(files.empty()) << "no inputs in " << kCorpusRoot / "graph";
    for (const auto& file : files) {
        const auto bytes = bytesOf(file);
        EXPECT_EQ(fuzz::RunGraph(bytes.data(), bytes.size()), 0) << file.filename();
    }
}

} // namespace
