// The facts of one movie, worked out once after it is read and held by its
// analysis window's InstanceRecord. The report, the graph's average line, the
// window's Data Rate button and the command line's JSON are renderings of this
// one record; none of them computes a figure of its own.
#pragma once

#include "plugin/check/findings.h"
#include "plugin/movie/movie_record.h"
#include "plugin/report/report_figures.h"

#include <cstdint>

struct MovieFacts {
    MovieFigures movie; // its size, data rate, duration and track counts
    std::int16_t indexSource; // one of the kIndex… values, as the reader left it
    std::int16_t hasIndex; // 1 when the reader kept an index
    std::int16_t hasVideo; // 1 when the movie has a video track: the graph has something to show
    // The bytes the file's forms and index claim: beyond movie.fileSize the
    // file was cut short.
    std::uint64_t claimedLength;
    // The tracks the report shows, in stream order: every video stream when
    // there is one, every audio stream when one of them has a length.
    std::int16_t videoTrackCount;
    std::int16_t audioTrackCount;
    VideoFigures video[kMaxStreams];
    AudioFigures audio[kMaxStreams];
    // Figures of later renderings (statistics of a track) belong here too,
    // each worked out once by ComputeMovieFacts.
    // The findings of the movie's check, which walks the whole file: worked
    // out once, by CheckMovieFacts, only when they are asked for.
    std::int16_t checked;
    FindingList findings;
};

// Works out every fact of a read movie. It asks the codec managers; it needs
// no resources and changes nothing in the record.
void ComputeMovieFacts(const MovieRecord* movie, MovieFacts* facts);

// A new facts record in a fixed host block, computed from the movie; null when
// the block cannot be had. DisposeMovieFacts gives it back (null is fine).
MovieFacts* NewMovieFacts(const MovieRecord* movie);
void DisposeMovieFacts(MovieFacts* facts);

// Adds the findings of the check of the movie `movie` was read from, unless
// they are there already.
void CheckMovieFacts(MovieFacts* facts, MovieRef movieRef, const MovieRecord* movie);
