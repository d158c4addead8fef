// `--check`: the findings of a movie's check, worked out once into the movie's
// facts record (CheckMovieFacts) over the movie that the analysis window read,
// and written one line a finding ("FILE: error: offset 0x5F5E100 (second
// 69.4): ... [code]") with a closing count, or as the "findings" member of the
// movie's JSON object.
#pragma once

#include "platform/types.h"
#include "plugin/check/findings.h"
#include "plugin/report/movie_facts.h"

#include <nlohmann/json.hpp>

#include <string>

// Checks the movie the analysis window `window` holds, into its facts record,
// which keeps the findings; null when the window holds no movie.
const MovieFacts* checkWindowMovie(HWND window);

// The lines of the findings, in file order, and "FILE: N errors, N warnings,
// N notes".
std::string findingsText(const std::string& path, const FindingList& findings);

// [{code, severity, offset, stream, time, message}], stream and time null
// where none applies.
nlohmann::ordered_json findingsJson(const FindingList& findings);
