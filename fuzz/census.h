// What a fuzz run must give back: everything of the host and of the platform
// that was alive before it. Taken before the run, checked after it.
#pragma once

#include "host/testing.h"
#include "platform/live_objects.h"

#include <cstdio>

namespace fuzz {

struct Census {
    host::testing::LiveCounts host = host::testing::liveCounts();
    platform::LiveObjects platform = platform::liveObjects();
};

// 0 when every count is back where `before` has it; otherwise says what was
// kept, naming the target, on standard error and returns 1.
inline int CheckGivenBack(const Census& before, const char* target)
{
    const Census after;
    if (!(after.host == before.host)) {
        std::fprintf(stderr, "%s fuzz: the run kept something of the host: %s before, %s after\n", target,
                     host::testing::toString(before.host).c_str(), host::testing::toString(after.host).c_str());
        return 1;
    }
    if (!(after.platform == before.platform)) {
        std::fprintf(stderr, "%s fuzz: the run kept objects of the platform: %s before, %s after\n", target,
                     platform::toString(before.platform).c_str(), platform::toString(after.platform).c_str());
        return 1;
    }
    return 0;
}

} // namespace fuzz
