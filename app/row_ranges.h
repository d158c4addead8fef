// Long outputs made in parallel: their rows are cut into ranges of a fixed
// number, which worker threads format into buffers of their own, reused. To
// standard output the calling thread writes them strictly in order; into a
// file each thread writes its own at the range's offset. A fixed number of
// buffers is in flight, so memory does not grow with the output.
#pragma once

#include "app/output_buffer.h"

#include <cstddef>
#include <functional>

// The threads to make `rows` rows with; 0 for the calling thread alone.
unsigned rowThreads(std::size_t rows);

// Calls work(range) once for each range from 0 to `ranges` - 1, on `threads`
// threads at once (the calling thread alone with 0), and returns when every
// call has.
void forEachRange(std::size_t ranges, unsigned threads, const std::function<void(std::size_t)>& work);

// Puts the text of each range from 0 to `ranges` - 1 into `sink`, in order:
// format(range, at) writes the range's text from `at`, in at most `room`
// bytes (no more than OutputBuffer::kPieceBytes), and returns its end. It is
// called on `threads` threads at once (the calling thread alone with 0), for
// ranges in any order. Once a write has failed no further range is begun;
// returns when no call is left running.
void writeRanges(OutputBuffer& sink, std::size_t ranges, std::size_t room, unsigned threads,
                 const std::function<char*(std::size_t range, char* at)>& format);
