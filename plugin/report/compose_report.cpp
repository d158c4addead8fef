#include "plugin/report/compose_report.h"

#include "platform/controls/edit.h"
#include "platform/user/window.h"
#include "plugin/module/resource_ids.h"
#include "plugin/report/number_format.h"
#include "plugin/report/report_figures.h"
#include "plugin/report/report_sections.h"

namespace {

// The edit control holds at most this much; a longer report is cut just below
// it and closed with a line end.
inline constexpr std::int32_t kMaxControlText = 32767;
inline constexpr std::int32_t kCutReportLength = 32760;

// Copies a text of the timecode record, which the host may not have terminated.
template<std::size_t N>
void CopyTimecodeText(char (&out)[N + 1], const char (&field)[N])
{
    std::memcpy(out, field, N);
    out[N] = '\0';
}

void AppendTimecodeLines(TextHandle* text, MovieRef movieRef)
{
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
        AppendIndexedString(text, kStrTimecode);
        AppendText(text, timecode);
        AppendIndexedString(text, kStrLineEnd);
    }
    if (reelName[0])
        AppendFormatted(text, kStrReelName, reelName);
    if (userTimecode[0]) {
        AppendIndexedString(text, kStrUserTimecode);
        AppendText(text, userTimecode);
        AppendIndexedString(text, kStrLineEnd);
    }
    if (userReelName[0])
        AppendFormatted(text, kStrUserReelName, userReelName);
}

void HandOver(HWND window, TextHandle* text)
{
    if (text->length > kMaxControlText) {
        text->length = kCutReportLength;
        HostSetHandleSize(text->handle, kCutReportLength);
        AppendIndexedString(text, kStrLineEnd);
    }
    // An empty text has no terminator in its block; hand over an empty string.
    const char* report = text->length > 0 ? *text->handle : "";
    SendDlgItemMessage(window, IDC_ANALYSIS_TEXT, EM_SETSEL, 0, MAKELONG(0, kMaxControlText));
    SendDlgItemMessage(window, IDC_ANALYSIS_TEXT, EM_REPLACESEL, 0, platform::pointerToLParam(report));
}

} // namespace

void ComposeReport(HWND window, MovieRecord* movie, MovieRef movieRef, Handle chunkTable, std::int32_t chunkCount)
{
    TextHandle text { HostNewHandle(0), 0 };

    Handle info = HostGetMovieFileInfo(movieRef);
    char name[sizeof HostMovieFileInfo::name + 1] = "";
    if (info) {
        std::memcpy(name, reinterpret_cast<const HostMovieFileInfo*>(*info)->name, sizeof HostMovieFileInfo::name);
        name[sizeof HostMovieFileInfo::name] = '\0';
    }
    AppendFormatted(&text, kStrMovieLine, name);
    AppendIndexedString(&text, kStrLineEnd);

    char number[30];
    FormatByteTotal(MovieFileLength(movie), number);
    AppendFormatted(&text, kStrFileSize, number);

    AppendTimecodeLines(&text, movieRef);

    MovieFigures figures;
    ComputeMovieFigures(movie, &figures);
    FormatReal(figures.averageDataRate, number, 1);
    AppendFormatted(&text, kStrDataRate, number);
    AppendFormatted(&text, kStrTrackCounts, figures.videoCount, figures.audioCount);
    if (movie->claimedLength > MovieFileLength(movie)) {
        char claimed[24];
        FormatWholeNumber(MovieFileLength(movie), number);
        FormatWholeNumber(movie->claimedLength, claimed);
        AppendFormatted(&text, kStrCutShort, number, claimed);
    }
    if (movie->indexSource == kIndexFromChunks)
        AppendIndexedString(&text, kStrNoIndex);

    int count = ReportStreamCount(movie);
    if (figures.firstVideo != -1) {
        int videoNumber = 0;
        for (int i = 0; i < count; ++i) {
            if (StreamIsOfType(movie, i, streamtypeVIDEO)) {
                VideoFigures video;
                ComputeVideoFigures(movie, i, ++videoNumber, &video);
                AppendVideoSection(&text, video);
            }
        }
    }
    if (figures.firstAudio != -1) {
        int audioNumber = 0;
        for (int i = 0; i < count; ++i) {
            if (StreamIsOfType(movie, i, streamtypeAUDIO)) {
                AudioFigures audio;
                ComputeAudioFigures(movie, i, ++audioNumber, &audio);
                AppendAudioSection(&text, audio);
            }
        }
    }
    if (chunkCount != 0)
        AppendAdditionalInformation(&text, movieRef, chunkTable, chunkCount);

    if (text.handle) {
        HandOver(window, &text);
        HostDisposeHandle(text.handle);
    }
    HostEndReport();
}
