/*
 * Loads the built analysis.zlx and lets a fixture point the plug-in code and the host at its
 * resources, counting host blocks before and after each test.
 */
#include "tests/support/plugin_module.h"

#include "host/testing.h"
#include "host/zelminfo.h"
#include "platform/kernel/module.h"
#include "plugin/module/module.h"

#include <filesystem>

Census TakeCensus()
{
    return { host::testing::liveCounts(), platform::liveObjects() };
}

void PrintTo(const Census& census, std::ostream* out)
{
    *out << "{" << host::testing::toString(census.host) << " " << platform::toString(census.platform) << "}";
}

HINSTANCE PluginModuleInstance()
{
    // Loaded on the first call only; a failed load is remembered too and not tried again.
    static HINSTANCE instance = [] {
        auto path = std::filesystem::path(MA_BIN_DIR) / "analysis.zlx";
        return LoadLibrary(path.c_str());
    }();
    return instance;
}

void PluginModuleTest::SetUp()
{
    HINSTANCE instance = PluginModuleInstance();
    ASSERT_GE(instance, 32) << platform::lastLoadLibraryError();
    moduleInstance = instance;
    HostSetResourceModule(instance);
    // Counted last, so blocks made by the load are not charged to the test.
    blocksBefore_ = host::testing::liveCounts().blocks;
}

void PluginModuleTest::TearDown()
{
    EXPECT_EQ(host::testing::liveCounts().blocks, blocksBefore_) << "the test left host blocks behind";
}
