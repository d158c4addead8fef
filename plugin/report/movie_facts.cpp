#include "plugin/report/movie_facts.h"

#include "plugin/check/check_movie.h"
#include "plugin/movie/movie_streams.h"

namespace {

void ComputeVideoTracks(const MovieRecord* movie, MovieFacts* facts)
{
    const int count = ReportStreamCount(movie);
    for (int i = 0; i < count; ++i) {
        if (StreamIsOfType(movie, i, streamtypeVIDEO)) {
            const int number = ++facts->videoTrackCount;
            ComputeVideoFigures(movie, i, number, &facts->video[number - 1]);
        }
    }
}

void ComputeAudioTracks(const MovieRecord* movie, MovieFacts* facts)
{
    const int count = ReportStreamCount(movie);
    for (int i = 0; i < count; ++i) {
        if (StreamIsOfType(movie, i, streamtypeAUDIO)) {
            const int number = ++facts->audioTrackCount;
            ComputeAudioFigures(movie, i, number, &facts->audio[number - 1]);
        }
    }
}

} // namespace

void ComputeMovieFacts(const MovieRecord* movie, MovieFacts* facts)
{
    *facts = MovieFacts {};
    ComputeMovieFigures(movie, &facts->movie);
    facts->indexSource = movie->indexSource;
    facts->hasIndex = movie->index != nullptr;
    facts->hasVideo = facts->movie.firstVideo != -1;
    facts->claimedLength = movie->claimedLength;
    if (facts->movie.firstVideo != -1)
        ComputeVideoTracks(movie, facts);
    if (facts->movie.firstAudio != -1)
        ComputeAudioTracks(movie, facts);
}

MovieFacts* NewMovieFacts(const MovieRecord* movie)
{
    auto* facts = reinterpret_cast<MovieFacts*>(HostNewPtr(sizeof(MovieFacts)));
    if (facts)
        ComputeMovieFacts(movie, facts);
    return facts;
}

void DisposeMovieFacts(MovieFacts* facts)
{
    if (!facts)
        return;
    ReleaseFindings(&facts->findings);
    if (facts->stats) {
        DisposeMovieStats(facts->stats);
        HostDisposePtr(reinterpret_cast<Ptr>(facts->stats));
    }
    HostDisposePtr(reinterpret_cast<Ptr>(facts));
}

const MovieStatsRecord* MovieFactsStats(MovieFacts* facts, const MovieRecord* movie, double window)
{
    if (!facts->stats) {
        facts->stats = reinterpret_cast<MovieStatsRecord*>(HostNewPtr(sizeof(MovieStatsRecord)));
        if (facts->stats)
            ComputeMovieStats(movie, window, facts->stats);
    }
    return facts->stats;
}

void CheckMovieFacts(MovieFacts* facts, MovieRef movieRef, const MovieRecord* movie)
{
    if (facts->checked)
        return;
    CheckMovie(movieRef, movie, &facts->findings);
    facts->checked = 1;
}
