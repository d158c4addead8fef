// What a check of a movie finds: plain records, each with a stable code, a
// severity, where in the file it is, the stream and the time in the movie
// where they apply, and one sentence. The list lives in a host block and is
// bounded, so a hostile file cannot make it grow without end.
#pragma once

#include "host/zelminfo.h"

#include <cstdint>

enum FindingSeverity : std::int16_t {
    kSeverityError = 0, // the file is damaged: a reader may lose or misplace media
    kSeverityWarning = 1, // the file disagrees with itself; readers may differ
    kSeverityNote = 2, // worth knowing; nothing is wrong with the file
};

// The codes, stable across versions: docs/checks.md lists each one.
enum FindingCode : std::int16_t {
    kFindReadFailed,
    kFindFormPastEnd,
    kFindBytesAfterForms,
    kFindChunkPastList,
    kFindChunkPastEnd,
    kFindMissingPad,
    kFindZeroRun,
    kFindInfoPastList,
    kFindFormatShort,
    kFindFrameSizeMismatch,
    kFindNoIndex,
    kFindIndexPastEnd,
    kFindIndexNotAtChunk,
    kFindIndexWrongStream,
    kFindIndexOutsideMovi,
    kFindIndexSizeMismatch,
    kFindIdx1OpenDmlCount,
    kFindIdx1OpenDmlKeys,
    kFindSuperIndexMismatch,
    kFindUnindexedChunks,
    kFindMainHeaderFrames,
    kFindStreamLength,
    kFindOpenDmlFrames,
    kFindEmptyFrames,
    kFindFirstFrameNotKey,
    kFindDurationsDiffer,
    kFindInterleave,
    kFindTooMany,
    kFindingCodeCount,
};

// The code's name as docs/checks.md and the outputs give it, and its severity.
const char* FindingCodeName(std::int16_t code);
std::int16_t FindingCodeSeverity(std::int16_t code);
const char* FindingSeverityName(std::int16_t severity);

inline constexpr std::int16_t kNoStream = -1;
inline constexpr double kNoTime = -1.0;
inline constexpr int kFindingTextSize = 240;

struct Finding {
    std::int16_t code;
    std::int16_t severity;
    std::int16_t stream; // kNoStream when none applies
    std::uint64_t offset; // in the file
    double time; // seconds into the movie; kNoTime when none applies
    char text[kFindingTextSize]; // one sentence, without a line end
};

// At most this many findings are kept; one more says how many were left out.
inline constexpr std::int32_t kMaxFindings = 500;

struct FindingList {
    Handle block; // packed Finding records; null before the first
    std::int32_t count;
    std::int32_t leftOut; // findings beyond kMaxFindings
};

// Adds a finding; the sentence is formatted as printf does. Returns false
// when no block could be had (the finding is then left out).
bool AddFinding(FindingList* list, std::int16_t code, std::uint64_t offset, std::int16_t stream, double time,
                const char* format, ...) __attribute__((format(printf, 6, 7)));

const Finding* FindingAt(const FindingList* list, std::int32_t n);

// Orders the findings by offset, those at one offset as they were added, and
// adds the finding that counts the ones left out.
void SortFindings(FindingList* list);

// How many of the list's findings have `severity`.
std::int32_t CountFindings(const FindingList* list, std::int16_t severity);

void ReleaseFindings(FindingList* list);
