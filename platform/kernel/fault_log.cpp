#include "platform/kernel/fault_log.h"

#include <cstdio>
#include <utility>

namespace {

std::vector<std::string>& faults()
{
    static std::vector<std::string> list;
    return list;
}

// A program in a loop could report the same fault without end; keep the first
// ones, which say what went wrong.
constexpr std::size_t kMaxKeptFaults = 1000;

} // namespace

namespace platform {

void reportFault(std::string description)
{
    std::fprintf(stderr, "platform fault: %s\n", description.c_str());
    if (faults().size() < kMaxKeptFaults)
        faults().push_back(std::move(description));
}

std::vector<std::string> takeFaults()
{
    return std::exchange(faults(), {});
}

} // namespace platform
