/*
 * Writes one line of the host's and the platform's live object counts to the file named in the
 * environment, or does nothing when the variable is unset or empty.
 */
#include "app/live_counts.h"

#include "host/testing.h"
#include "platform/live_objects.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

void noteLiveCounts(const char* when)
{
    const char* path = std::getenv("MA_LIVE_COUNTS");
    if (!path || !*path)
        return;
    std::string line = std::string(when) + " " + host::testing::toString(host::testing::liveCounts()) + " "
        + platform::toString(platform::liveObjects()) + "\n";
    // A file that cannot be opened is passed over silently, so this aid does not change the
    // program's outcome.
    if (std::FILE* file = std::fopen(path, std::strcmp(when, "start") == 0 ? "w" : "a")) {
        std::fputs(line.c_str(), file);
        std::fclose(file);
    }
}
