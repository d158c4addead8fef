// Hostile movies for the command line: one small file per way the movie
// reader can fail, and the worst a fuzzer finds (lengths of 0xFFFFFFFF, chunks
// that run past their parents, a header of 101 streams, an index of ten
// million entries), each with what movie-analysis must answer. The end-to-end
// test (tests/app/malformed_test.cpp) and the benchmark
// (bench/malformed_bench.cpp) run the same table.
#pragma once

#include <string>
#include <vector>

namespace malformed {

struct MalformedCase {
    const char* name; // a test name: letters and digits only
    // Writes the case's movie to `path`; the missing-file case writes nothing.
    void (*write)(const std::string& path);
    int status; // exit status of movie-analysis
    // The first line of standard error, "@" standing for the movie's path as
    // given on the command line; empty when nothing is written there.
    const char* firstErrorLine;
    bool report; // whether a report is printed on standard output
};

// Every case, in the order of the reader's steps.
const std::vector<MalformedCase>& malformedCases();

// The case's first line of standard error for a movie at `moviePath`.
std::string expectedFirstErrorLine(const MalformedCase& c, const std::string& moviePath);

} // namespace malformed
