/*
 * Builds the report text in a fixed order: the movie's own lines, the video tracks, the audio
 * tracks, then the additional information if the movie has chunks. The figures come ready from
 * MovieFacts; only the name, the timecodes and the chunk data are fetched from the host here. Each
 * step appends to the same TextHandle, so the order of calls is the order of the report.
 */
#include "plugin/report/compose_report.h"

#include "plugin/module/resource_ids.h"
#include "plugin/module/string_ids.h"
#include "plugin/report/number_format.h"
#include "plugin/report/movie_facts.h"
#include "plugin/report/report_sections.h"

namespace {

// Copies a text of the timecode record, which the host may not have terminated.
template<std::size_t N>
void CopyTimecodeText(char (&out)[N + 1], const char (&field)[N])
{
    // The output is one character longer than the field, which the template enforces. A full
    // 8-character field fills out[0] to out[7] and the zero goes to out[8]; a shorter text keeps
    // its own terminator.
    std::memcpy(out, field, N);
    out[N] = '\0';
}

void AppendTimecodeLines(TextHandle* text, MovieRef movieRef)
{
    // Zeroed first, so a text the host doesn't fill in stays empty and its line is left out below.
    HostTimecodeInfo info {};
    HostGetTimecodeInfo(movieRef, &info);
    char timecode[sizeof info.timecode + 1];
    char userTimecode[sizeof info.userTimecode + 1];
    char reelName[sizeof info.reelName + 1];
    char userReelName[sizeof info.userReelName + 1];
    CopyTimecodeText(timecode, info.timecode);
    CopyTimecodeText(userTimecode, info.userTimecode);
    CopyTimecodeText(reelName, info.reelName);
    CopyTimecodeText(userReelName, info.userReelName);

    if (timecode[0]) {
        AppendIndexedString(text, IDS_TIMECODE);
        AppendText(text, timecode);
        AppendIndexedString(text, IDS_LINE_END);
    }
    if (reelName[0])
        AppendFormatted(text, IDS_REEL_NAME, reelName);
    if (userTimecode[0]) {
        AppendIndexedString(text, IDS_USER_TIMECODE);
        AppendText(text, userTimecode);
        AppendIndexedString(text, IDS_LINE_END);
    }
    if (userReelName[0])
        AppendFormatted(text, IDS_USER_REEL_NAME, userReelName);
}

// The movie's own lines: its name, size, timecodes, data rate and tracks.
void AppendMovieLines(TextHandle* text, const MovieFacts& facts, MovieRef movieRef)
{
    Handle info = HostGetMovieFileInfo(movieRef);
    // Starts empty, so the movie line is still written, without a name, when the host has no file
    // information.
    char name[sizeof HostMovieFileInfo::name + 1] = "";
    if (info) {
        std::memcpy(name, reinterpret_cast<const HostMovieFileInfo*>(*info)->name, sizeof HostMovieFileInfo::name);
        name[sizeof HostMovieFileInfo::name] = '\0';
    }
    AppendFormatted(text, IDS_MOVIE_LINE, name);
    AppendIndexedString(text, IDS_LINE_END);

    char number[30];
    FormatByteTotal(facts.movie.fileSize, number);
    AppendFormatted(text, IDS_FILE_SIZE, number);

    AppendTimecodeLines(text, movieRef);

    FormatReal(facts.movie.averageDataRate, number, 1);
    AppendFormatted(text, IDS_DATA_RATE, number);
    AppendFormatted(text, IDS_TRACK_COUNTS, facts.movie.videoCount, facts.movie.audioCount);
    if (facts.claimedLength > facts.movie.fileSize) {
        // Needs its own buffer, because both numbers go into one AppendFormatted call.
        char claimed[24];
        FormatWholeNumber(facts.movie.fileSize, number);
        FormatWholeNumber(facts.claimedLength, claimed);
        AppendFormatted(text, IDS_CUT_SHORT, number, claimed);
    }
    if (facts.indexSource == kIndexFromChunks)
        AppendIndexedString(text, IDS_NO_INDEX);
}

} // namespace

TextHandle ComposeReport(const MovieFacts& facts, MovieRef movieRef, Handle chunkTable, std::int32_t chunkCount)
{
    TextHandle text { HostNewHandle(0), 0 };
    AppendMovieLines(&text, facts, movieRef);
    for (int i = 0; i < facts.videoTrackCount; ++i)
        AppendVideoSection(&text, facts.video[i]);
    for (int i = 0; i < facts.audioTrackCount; ++i)
        AppendAudioSection(&text, facts.audio[i]);
    if (chunkCount != 0)
        AppendAdditionalInformation(&text, movieRef, chunkTable, chunkCount);
    HostEndReport();
    return text;
}
