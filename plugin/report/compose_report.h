// Composing the analysis report of one movie into the analysis window's text
// control.
#pragma once

#include "host/zelminfo.h"
#include "plugin/movie/movie_record.h"
#include "platform/types.h"

#include <cstdint>

struct BITMAPINFOHEADER;

// Writes the whole report, hands it to the window's text control and fills the
// record's averageDataRate, duration and hasVideo. The plug-in's module must be
// the host's current resource module.
void ComposeReport(HWND window, MovieRecord* movie, MovieRef movieRef, Handle chunkTable, std::int32_t chunkCount);

// The installed decompressor for a video format: its short name (16 characters
// with the terminator) and description (128). Both stay empty when none is found.
void GetVideoCompressorInfo(const BITMAPINFOHEADER* format, char* name, char* description);
