/*
 * Keeps the list of findings that the checks build up and the fixed name and severity of each
 * code. Findings lie one after another in a single host memory block, which AddFinding enlarges by
 * one record at a time up to kMaxFindings; beyond that they are only counted. SortFindings belongs
 * after the last check, as it orders the list by file position and turns that count into a closing
 * finding. ReleaseFindings gives the block back.
 */
#include "plugin/check/findings.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

struct CodeFacts {
    const char* name;
    std::int16_t severity;
};

// Indexed by the finding code, so the rows must stay in the order of the codes' values. A row
// missing at the end would leave a null name.
constexpr CodeFacts kCodes[kFindingCodeCount] = {
    { "read-failed", kSeverityError },
    { "form-past-end", kSeverityError },
    { "bytes-after-forms", kSeverityWarning },
    { "chunk-past-list", kSeverityError },
    { "chunk-past-end", kSeverityError },
    { "missing-pad", kSeverityWarning },
    { "zero-run", kSeverityError },
    { "info-past-list", kSeverityWarning },
    { "format-short", kSeverityError },
    { "frame-size-mismatch", kSeverityWarning },
    { "no-index", kSeverityNote },
    { "index-past-end", kSeverityError },
    { "index-not-at-chunk", kSeverityError },
    { "index-wrong-stream", kSeverityError },
    { "index-outside-movi", kSeverityError },
    { "index-size-mismatch", kSeverityError },
    { "idx1-opendml-count", kSeverityWarning },
    { "idx1-opendml-keys", kSeverityNote },
    { "super-index-mismatch", kSeverityWarning },
    { "unindexed-chunks", kSeverityWarning },
    { "avih-frames", kSeverityWarning },
    { "stream-length", kSeverityWarning },
    { "dmlh-frames", kSeverityWarning },
    { "empty-frames", kSeverityNote },
    { "first-frame-not-key", kSeverityWarning },
    { "durations-differ", kSeverityWarning },
    { "interleave", kSeverityWarning },
    { "too-many-findings", kSeverityNote },
};

// Goes through the handle on each call, because resizing the block can move it. A returned pointer
// must not be kept across AddFinding.
Finding* Slot(const FindingList* list, std::int32_t n)
{
    return reinterpret_cast<Finding*>(*list->block) + n;
}

} // namespace

const char* FindingCodeName(std::int16_t code)
{
    // A code outside the table gets a harmless answer instead of a read past its end.
    if (code < 0 || code >= kFindingCodeCount)
        return "unknown";
    return kCodes[code].name;
}

std::int16_t FindingCodeSeverity(std::int16_t code)
{
    if (code < 0 || code >= kFindingCodeCount)
        return kSeverityNote;
    return kCodes[code].severity;
}

const char* FindingSeverityName(std::int16_t severity)
{
    switch (severity) {
    case kSeverityError:
        return "error";
    case kSeverityWarning:
        return "warning";
    default:
        return "note";
    }
}

// Returns false only when memory could not be had. A full list returns true and raises `leftOut`,
// so callers need not treat it as a failure.
bool AddFinding(FindingList* list, std::int16_t code, std::uint64_t offset, std::int16_t stream, double time,
                const char* format, ...)
{
    if (list->count >= kMaxFindings) {
        ++list->leftOut;
        return true;
    }
    const auto size = static_cast<std::uint32_t>((list->count + 1) * static_cast<std::int32_t>(sizeof(Finding)));
    if (!list->block)
        list->block = HostNewHandle(size);
    else if (HostSetHandleSize(list->block, size) != 0)
        return false;
    if (!list->block)
        return false;
    Finding* finding = Slot(list, list->count);
    // Clears the unused rest of the text and any padding too.
    std::memset(finding, 0, sizeof *finding);
    finding->code = code;
    finding->severity = FindingCodeSeverity(code);
    finding->stream = stream;
    finding->offset = offset;
    finding->time = time;
    va_list arguments;
    va_start(arguments, format);
    // Text too long for the record is cut and still ends in a zero.
    std::vsnprintf(finding->text, sizeof finding->text, format, arguments);
    va_end(arguments);
    // Raised last, so a failed call leaves the list as it was.
    ++list->count;
    return true;
}

const Finding* FindingAt(const FindingList* list, std::int32_t n)
{
    return n >= 0 && n < list->count ? Slot(list, n) : nullptr;
}

void SortFindings(FindingList* list)
{
    // Insertion sort: stable, and the list is short and nearly in order.
    for (std::int32_t i = 1; i < list->count; ++i) {
        // Copied out because the shift below overwrites its slot.
        Finding moving = *Slot(list, i);
        std::int32_t j = i;
        // Strictly greater, so findings at the same position keep the order in which they were
        // added.
        while (j > 0 && Slot(list, j - 1)->offset > moving.offset) {
            *Slot(list, j) = *Slot(list, j - 1);
            --j;
        }
        *Slot(list, j) = moving;
    }
    // The list is full here, so its last finding gives up its place and is counted with the rest:
    // 5 left out are told as 6.
    if (list->leftOut > 0) {
        const std::int32_t leftOut = list->leftOut;
        // Cleared so that sorting again does not add a second closing finding.
        list->leftOut = 0;
        const std::uint64_t last = list->count > 0 ? Slot(list, list->count - 1)->offset : 0;
        --list->count; // room for the closing finding
        AddFinding(list, kFindTooMany, last, kNoStream, kNoTime, "%ld more findings were left out.",
                   static_cast<long>(leftOut + 1));
    }
}

std::int32_t CountFindings(const FindingList* list, std::int16_t severity)
{
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < list->count; ++i)
        n += Slot(list, i)->severity == severity;
    return n;
}

// Also resets the counts, so the list can be filled again, and a second call does nothing.
void ReleaseFindings(FindingList* list)
{
    if (list->block)
        HostDisposeHandle(list->block);
    *list = {};
}
