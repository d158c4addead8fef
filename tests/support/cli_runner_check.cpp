// In a test program, a run of the command line that does not give back all it
// made fails the test that ran it.

#include "tests/support/cli_runner.h"

#include <gtest/gtest.h>

namespace {

const bool kInstalled = [] {
    cli::setCountsProblemReporter([](const std::string& message) { ADD_FAILURE() << message; });
    return true;
}();

} // namespace
