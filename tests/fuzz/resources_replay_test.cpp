// Every input of the resources fuzz corpus (the plug-in's own resources,
// tampered copies of them and the campaign's findings) through the fuzz
// target's body as an ordinary test; the sanitizer builds catch a return of
// any fault.
#include "fuzz/resources_target.h"
#include "tests/fuzz/fuzz_replay.h"

#include <gtest/gtest.h>

namespace {

using fuzz_replay::bytesOf;
using fuzz_replay::filesIn;
using fuzz_replay::kCorpusRoot;

TEST(ResourcesFuzzReplay, SeedsTamperedModulesAndFindings)
{
    const auto files = filesIn(kCorpusRoot / "resources");
    ASSERT_FALSE(files.empty()) << "no inputs in " << kCorpusRoot / "resources";
    for (const auto& file : files) {
        const auto bytes = bytesOf(file);
        EXPECT_EQ(fuzz::RunResources(bytes.data(), bytes.size()), 0) << file.filename();
    }
}

} // namespace
