// One run of the movie check over arbitrary bytes: the body of the fuzz target
// and of the test that replays its corpus. The bytes are read as a movie and
// checked; what must hold for any input is checked in turn, and a broken
// promise aborts, so that the fuzzer keeps the input.
#pragma once

#include "host/testing.h"
#include "host/zelminfo.h"
#include "plugin/check/check_movie.h"
#include "plugin/movie/read_movie.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fuzz {

// As for the reader: claimed lengths of hostile inputs are refused quickly.
inline constexpr std::uint64_t kCheckBlockLimit = std::uint64_t { 4 } << 20;

inline void RequireOfCheck(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "check fuzz: broken: %s\n", what);
        std::abort();
    }
}

inline int RunCheck(const std::uint8_t* data, std::size_t size)
{
    const host::testing::LiveCounts before = host::testing::liveCounts();
    const std::uint64_t previousLimit = host::testing::blockLimit();
    host::testing::setBlockLimit(kCheckBlockLimit);

    MovieRef movie = host::testing::openMemoryMovie("fuzz.avi", { data, size });
    RequireOfCheck(movie != 0, "no movie reference");
    auto* record = static_cast<MovieRecord*>(std::calloc(1, sizeof(MovieRecord)));
    ReadMovie(movie, record);
    FindingList findings {};
    const std::int16_t status = CheckMovie(movie, record, &findings);
    RequireOfCheck(status == kReadMovieOk || status == kReadMovieOutOfMemory, "unknown status");
    RequireOfCheck(findings.count >= 0 && findings.count <= kMaxFindings, "findings beyond their bound");
    // A read that failed is an error of the check too.
    if (record->readStatus != kReadMovieOk)
        RequireOfCheck(CountFindings(&findings, kSeverityError) > 0, "a damaged movie without an error");
    std::uint64_t previous = 0;
    for (std::int32_t i = 0; i < findings.count; ++i) {
        const Finding* f = FindingAt(&findings, i);
        RequireOfCheck(f->code >= 0 && f->code < kFindingCodeCount, "unknown code");
        RequireOfCheck(f->severity == FindingCodeSeverity(f->code), "severity not the code's");
        RequireOfCheck(f->offset <= size, "offset past the file");
        RequireOfCheck(f->offset >= previous, "findings out of file order");
        RequireOfCheck(std::memchr(f->text, 0, sizeof f->text) != nullptr && f->text[0] != '\0', "no sentence");
        previous = f->offset;
    }
    RequireOfCheck(host::testing::liveCounts().openMovieFiles == before.openMovieFiles, "file left open");
    ReleaseFindings(&findings);
    ReleaseMovie(record);
    std::free(record);
    HostCloseMovie(movie);
    host::testing::setBlockLimit(previousLimit);
    RequireOfCheck(host::testing::liveCounts() == before, "something was not given back");
    return 0;
}

} // namespace fuzz
