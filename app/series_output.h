// The data-rate graph's values for plotting elsewhere: one row per video
// chunk in index order, as the graph dialog builds and draws them.
//   CSV:  second,bytes_per_second,keyframe   (a header line, then the rows)
//   JSON: {"schema":1,"frame_rate":R,"values":[[second,bytes,keyframe],...]}
// `second` is the chunk's place in the movie, its number over the frame rate
// (empty in CSV and null in JSON without a rate); `bytes_per_second` is what
// the graph plots (the bytes of the second ending with that chunk); keyframe
// is 1 for a keyframe, 0 otherwise.
#pragma once

#include "platform/types.h"

#include <string>

// Writes the series of the movie in the analysis window, which has video, to `path` (".csv" or
// ".json"; "-" for CSV on standard output). Returns an empty string, or what
// went wrong.
std::string writeSeries(HWND window, const std::string& path);
