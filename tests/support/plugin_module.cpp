#include "tests/support/plugin_module.h"

#include "host/testing.h"
#include "host/zelminfo.h"
#include "platform/module.h"
#include "plugin/module.h"

#include <filesystem>

HINSTANCE PluginModuleInstance()
{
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
    blocksBefore_ = host::testing::liveCounts().blocks;
}

void PluginModuleTest::TearDown()
{
    EXPECT_EQ(host::testing::liveCounts().blocks, blocksBefore_) << "the test left host blocks behind";
}
