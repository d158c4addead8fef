// The figures of the analysis report, worked out into plain records: the
// report's sections format them into text, and front ends that want the facts
// themselves (as numbers) read the same records. The report shows a video
// track for every video stream when there is one, and an audio track for every
// audio stream when one of them has a length.
#pragma once

#include "host/zelminfo.h"
#include "plugin/movie/index_stats.h"
#include "plugin/movie/movie_record.h"
#include "platform/types.h"

#include <cstdint>

struct VideoFigures {
    int stream; // the stream's slot
    int number; // 1 for the first video track
    std::int32_t length; // dwLength, as the report reads it
    DWORD rate; // dwRate
    DWORD scale; // dwScale
    std::int32_t chunkCount; // of the stream in the index
    std::uint64_t byteTotal; // the chunks' lengths
    std::int32_t emptyFrames;
    std::int32_t keyFrames;
    std::int32_t deltaFrames;
    double frameRate; // 0 without a scale
    double duration; // seconds; 0 without a rate
    double averageChunkSize; // bytes a frame; 0 without a length
    std::int16_t width;
    std::int16_t height; // lines, also of a frame stored top line first
    std::int16_t depth;
    DWORD compression; // biCompression
    // The installed decompressor's short name and description; empty when none
    // is found or the frames are not compressed.
    char compressorName[16];
    char compressorDescription[128];
};

struct AudioFigures {
    int stream;
    int number; // 1 for the first audio track
    WORD formatTag;
    std::int32_t chunkCount;
    std::uint64_t byteTotal;
    std::uint32_t rate; // samples a second: of the PCM it converts to, when compressed
    std::int16_t stereo;
    std::int16_t bits;
    // The stream's own format, as its header says, whatever it converts to.
    std::uint32_t sourceRate; // nSamplesPerSec
    WORD sourceChannels;
    WORD sourceBits; // wBitsPerSample
    double duration;
    double ratio; // PCM bytes over stored bytes; 1 for PCM
    std::int16_t compressed; // not PCM
    // For a compressed stream: 1 when the compression manager converts it; its
    // driver's short name is then in compressorName.
    std::int16_t converted;
    char compressorName[256];
};

// The movie's own lines: its size, its data rate and its tracks.
struct MovieFigures {
    std::uint64_t fileSize;
    double averageDataRate; // bytes a second
    double duration; // of the first video track, seconds
    std::int16_t videoCount;
    std::int16_t audioCount; // audio tracks with a length
    int firstVideo; // slot, or -1
    int firstAudio; // slot of the first audio track with a length, or -1
};

// The movie's own figures.
void ComputeMovieFigures(const MovieRecord* movie, MovieFigures* figures);

// The figures of the video or audio track in slot `stream`, the `number`-th
// of its kind, from that stream's counts of the index (CountIndexStream, with
// the frame kinds for video). They ask the codec managers; they need no
// resources.
void ComputeVideoFigures(const MovieRecord* movie, int stream, int number, const IndexCounts& counts,
                         VideoFigures* figures);
void ComputeAudioFigures(const MovieRecord* movie, int stream, int number, const IndexCounts& counts,
                         AudioFigures* figures);

struct BITMAPINFOHEADER;

// The installed decompressor for a video format: its short name (16 characters
// with the terminator) and description (128). Both stay empty when none is found.
void GetVideoCompressorInfo(const BITMAPINFOHEADER* format, char* name, char* description);
