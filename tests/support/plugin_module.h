// The built plug-in module, loaded once per test binary so that the plug-in
// code linked into the tests finds its strings, dialogs and button row through
// moduleInstance exactly as the loaded module finds its own.
#pragma once

#include "platform/types.h"

#include <gtest/gtest.h>

// Loads analysis.zlx on first use; returns its instance handle (below 32 when
// loading failed).
HINSTANCE PluginModuleInstance();

// Makes the module's resources the plug-in's own and the host's current ones,
// and checks on the way out that the test gave back every host block.
class PluginModuleTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

private:
    std::size_t blocksBefore_ = 0;
};
