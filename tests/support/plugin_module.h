// The built plug-in module, loaded once per test binary so that the plug-in
// code linked into the tests finds its strings, dialogs and button row through
// moduleInstance exactly as the loaded module finds its own.
#pragma once

#include "host/testing.h"
#include "platform/live_objects.h"
#include "platform/types.h"

#include <gtest/gtest.h>

#include <ostream>

// Loads analysis.zlx on first use; returns its instance handle (below 32 when
// loading failed).
HINSTANCE PluginModuleInstance();

// What is alive in the host and the platform: a test that takes it before it
// starts and after it has given everything back must find the same.
struct Census {
    host::testing::LiveCounts host;
    platform::LiveObjects platform;
    bool operator==(const Census&) const = default;
};
Census TakeCensus();
void PrintTo(const Census& census, std::ostream* out);

// Makes the module's resources the plug-in's own and the host's current ones,
// and checks on the way out that the test gave back every host block.
class PluginModuleTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

private:
    std::size_t blocksBefore_ = 0;
};
