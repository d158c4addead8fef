#include "report/compose_report.h"

#include "platform/controls/edit.h"
#include "platform/user/window.h"
#include "report/number_format.h"
#include "report/report_sections.h"

namespace {

// The edit control holds at most this much; a longer report is cut just below
// it and closed with a line end.
inline constexpr std::int32_t kMaxControlText = 32767;
inline constexpr std::int32_t kCutReportLength = 32760;

struct Census {
    std::int16_t videoCount = 0;
    std::int16_t audioCount = 0;
    int firstVideo = -1;
    int firstAudio = -1;
};

Census TakeCensus(const MovieRecord* movie)
{
    Census census;
    int count = ReportStreamCount(movie);
    for (int i = 0; i < count; ++i) {
        const AVIStreamHeader* header = StreamHeaderAt(movie, i);
        if (!header)
            continue;
        if (header->fccType == streamtypeVIDEO) {
            ++census.videoCount;
            if (census.firstVideo == -1)
                census.firstVideo = i;
        } else if (header->fccType == streamtypeAUDIO && header->dwLength != 0) {
            ++census.audioCount;
            if (census.firstAudio == -1)
                census.firstAudio = i;
        }
    }
    return census;
}

// Copies a text of the timecode record, which the host may not have terminated.
template<std::size_t N>
void CopyTimecodeText(char (&out)[N + 1], const char (&field)[N])
{
    // The output array is declared one byte longer than the field, so a full field still gets its
    // NUL; a buffer of another size does not compile.
    std::memcpy(out, field, N);
    out[N] = '\0';
}

void AppendTimecodeLines(TextHandle* text, MovieRef movieRef)
{
    // Zeroed first, so that a field the host leaves alone reads as empty and its line is left out.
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

// The movie's duration is that of its first video stream; its data rate is the
// RIFF forms' length over that duration, or the first counted audio stream's
// byte rate when there is no video. With neither it is 0.
void StoreDerivedValues(MovieRecord* movie, const Census& census)
{
    double duration = 0.0;
    double dataRate = 0.0;
    movie->hasVideo = 0;
    if (census.firstVideo != -1) {
        const AVIStreamHeader* header = StreamHeaderAt(movie, census.firstVideo);
        duration = DivideOrZero(header->dwScale, header->dwRate) * static_cast<std::int32_t>(header->dwLength);
        // The forms' length as a signed 32-bit count while it fits; beyond
        // 2 GB it is taken whole, never as a negative count.
        const std::uint64_t forms = MovieFormsLength(movie);
        dataRate = forms <= static_cast<std::uint64_t>(INT32_MAX)
            ? DivideOrZero(static_cast<std::int32_t>(forms), duration)
            : DivideOrZero(static_cast<double>(forms), duration);
        movie->hasVideo = 1;
    } else if (census.firstAudio != -1) {
        dataRate = FormatField<std::uint32_t>(movie, census.firstAudio, 8); // nAvgBytesPerSec
    }
    movie->averageDataRate = dataRate;
    movie->duration = duration;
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
    SendDlgItemMessage(window, kReportControlId, EM_SETSEL, 0, MAKELONG(0, kMaxControlText));
    SendDlgItemMessage(window, kReportControlId, EM_REPLACESEL, 0, platform::pointerToLParam(report));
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

    Census census = TakeCensus(movie);
    AppendTimecodeLines(&text, movieRef);

    StoreDerivedValues(movie, census);
    FormatReal(movie->averageDataRate, number, 1);
    AppendFormatted(&text, kStrDataRate, number);
    AppendFormatted(&text, kStrTrackCounts, census.videoCount, census.audioCount);
    if (movie->indexSource == kIndexFromChunks)
        AppendIndexedString(&text, kStrNoIndex);

    int count = ReportStreamCount(movie);
    if (census.firstVideo != -1) {
        int videoNumber = 0;
        for (int i = 0; i < count; ++i) {
            if (StreamIsOfType(movie, i, streamtypeVIDEO))
                AppendVideoSection(&text, movie, i, ++videoNumber);
        }
    }
    if (census.firstAudio != -1) {
        int audioNumber = 0;
        for (int i = 0; i < count; ++i) {
            if (StreamIsOfType(movie, i, streamtypeAUDIO))
                AppendAudioSection(&text, movie, i, ++audioNumber);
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
