// libFuzzer entry for the movie reader; see README.md.
#include "fuzz/read_movie_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return fuzz::RunReadMovie(data, size);
}
