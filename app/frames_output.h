// Every index entry of the movie's video and audio streams, one row each in
// file order, for spreadsheets and scripts:
//   CSV:  stream,kind,number,time,offset,size,keyframe,empty
//   JSON: {"schema":2,"columns":[...the same names...],"frames":[[...],...]}
// `stream` is the stream's slot, `kind` "video" or "audio", `number` the
// entry's place among its stream's entries, `time` its start in seconds by
// the stream's own timing, to the nanosecond (empty in CSV and null in JSON
// without a rate),
// `offset` the position of the chunk in the file, `size` its data bytes,
// `keyframe` 1 when the index flags it a keyframe (for a rebuilt index, the
// rule the chunk walk flags keyframes by), `empty` 1 for a chunk of length 0.
// The rows are written as they are made, never held whole.
#pragma once

#include "platform/types.h"

#include <string>

// Writes the frames of the movie in the analysis window to `path` (".csv" or
// ".json"; "-" for CSV on standard output). Returns an empty string, or what
// went wrong.
std::string writeFrames(HWND window, const std::string& path);
