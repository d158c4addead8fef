/*
 * Gathers a movie's figures into one MovieFacts block. ComputeMovieFacts fills in the figures
 * straight away, while the statistics and the findings are added on first request and then kept.
 * DisposeMovieFacts gives back all of these but leaves the MovieRecord, which is only read, to its
 * owner.
 */
#include "plugin/report/movie_facts.h"

#include "plugin/check/check_movie.h"
#include "plugin/movie/movie_streams.h"

namespace {

// The video and audio tracks' figures. Their streams are counted together,
// one walk of the index for every few streams rather than one each; the frame
// kinds are counted for all of them, and only video's are used. Audio tracks
// are described only when some audio stream has a length.
void ComputeTracks(const MovieRecord* movie, MovieFacts* facts)
{
    const bool withVideo = facts->movie.firstVideo != -1;
    const bool withAudio = facts->movie.firstAudio != -1;
    const int count = ReportStreamCount(movie);
    std::int16_t streams[kMaxStreams] {};
    int counted = 0;
    for (int i = 0; i < count; ++i) {
        // Packs the wanted stream numbers together, so that counts[k] belongs to streams[k] and
        // not to stream k.
        if ((withVideo && StreamIsOfType(movie, i, streamtypeVIDEO))
            || (withAudio && StreamIsOfType(movie, i, streamtypeAUDIO)))
            streams[counted++] = static_cast<std::int16_t>(i);
    }
    IndexCounts counts[kMaxStreams];
    CountIndexStreams(movie->index, streams, counted, 1, counts);
    for (int k = 0; k < counted; ++k) {
        const int i = streams[k];
        if (StreamIsOfType(movie, i, streamtypeVIDEO)) {
            // Tracks are numbered from 1 within their own kind and stored one slot lower. With
            // streams audio, video, audio, the video is number 1 in video[0] and the audio tracks
            // are 1 and 2 in audio[0] and audio[1].
            const int number = ++facts->videoTrackCount;
            ComputeVideoFigures(movie, i, number, counts[k], &facts->video[number - 1]);
        }
    }
    for (int k = 0; k < counted; ++k) {
        const int i = streams[k];
        if (StreamIsOfType(movie, i, streamtypeAUDIO)) {
            const int number = ++facts->audioTrackCount;
            ComputeAudioFigures(movie, i, number, counts[k], &facts->audio[number - 1]);
        }
    }
}

} // namespace

void ComputeMovieFacts(const MovieRecord* movie, MovieFacts* facts)
{
    *facts = MovieFacts {};
    // Must come before ComputeTracks, which reads firstVideo and firstAudio from the result.
    ComputeMovieFigures(movie, &facts->movie);
    facts->indexSource = movie->indexSource;
    facts->hasIndex = movie->index != nullptr;
    facts->hasVideo = facts->movie.firstVideo != -1;
    facts->claimedLength = movie->claimedLength;
    ComputeTracks(movie, facts);
}

MovieFacts* NewMovieFacts(const MovieRecord* movie)
{
    auto* facts = reinterpret_cast<MovieFacts*>(HostNewPtr(sizeof(MovieFacts)));
    // If the host has no memory, the caller gets null.
    if (facts)
        ComputeMovieFacts(movie, facts);
    return facts;
}

void DisposeMovieFacts(MovieFacts* facts)
{
    if (!facts)
        return;
    // What the block points to goes first, since the pointers are lost with it; the statistics
    // need their contents released before their own block.
    ReleaseFindings(&facts->findings);
    if (facts->stats) {
        DisposeMovieStats(facts->stats);
        HostDisposePtr(reinterpret_cast<Ptr>(facts->stats));
    }
    HostDisposePtr(reinterpret_cast<Ptr>(facts));
}

const MovieStatsRecord* MovieFactsStats(MovieFacts* facts, const MovieRecord* movie, double window)
{
    // The window matters only on the call that computes the statistics; later calls return the
    // kept ones. If the block can't be had, null is returned and the next call tries again.
    if (!facts->stats) {
        facts->stats = reinterpret_cast<MovieStatsRecord*>(HostNewPtr(sizeof(MovieStatsRecord)));
        if (facts->stats)
            ComputeMovieStats(movie, window, facts->stats);
    }
    return facts->stats;
}

void CheckMovieFacts(MovieFacts* facts, MovieRef movieRef, const MovieRecord* movie)
{
    // Checks once per facts block; later calls leave the findings as they are.
    if (facts->checked)
        return;
    CheckMovie(movieRef, movie, &facts->findings);
    facts->checked = 1;
}
