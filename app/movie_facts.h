// The facts of one movie for scripts: one JSON object on one line (JSON
// Lines). The figures are the report's own, worked out by the same functions
// of the plug-in that the report is composed from; a figure that the report
// shows as 0 because it divides by zero is null here.
//
// Schema 1:
//   schema     1
//   path       the movie as the user gave it
//   file_size  bytes, or null when the file cannot be looked at
//   status     "ok", "no movie" or "damaged"
//   message    why it is no movie or what is damaged, else null
//   index      "idx1", "OpenDML", "rebuilt" (from the chunk headers) or "none":
//              the index the figures come from
//   data_rate, duration            bytes a second; seconds of the first video
//                                  track (null without video)
//   video_tracks, audio_tracks     as the report counts them
//   tracks     [{kind "video", number, stream, fourcc, compressor {name,
//                description} or null, duration, chunks, bytes,
//                average_frame_bytes, frames {key, delta, empty}, frame_rate,
//                width, height, depth}
//               {kind "audio", number, stream, format_tag, compressor or null,
//                duration, chunks, bytes, sample_rate, channels, bits,
//                pcm {sample_rate, channels, bits} or null, compression_ratio}]
//   timecode, user_timecode, reel_name, user_reel_name   text or null
//   info       [{id, text}] in file order, texts as UTF-8
// A movie that could not be analysed has only schema, path, file_size,
// status and message.
#pragma once

#include "app/movie_stats.h"
#include "platform/types.h"

#include <string>

// The movie the analysis window `window` reports on, or null.
MovieRecord* analysedMovie(HWND window);

// The line of a movie the analysis window `window` reports on (no line end),
// with its statistics.
std::string movieFactsLine(const std::string& path, HWND window, const std::string& damage, const MovieStats& stats);

// The line of a path that is no movie.
std::string noMovieFactsLine(const std::string& path, const std::string& why);
