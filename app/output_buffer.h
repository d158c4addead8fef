// Output written as it is made, in pieces of at most kPieceBytes, so that a
// long output never exists whole in memory: into a file through
// platform::AtomicFile (put in place only by finish()), or to standard output
// through writeOut. Values are formatted straight into the buffer.
#pragma once

#include "platform/kernel/atomic_file.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// The room a number's text needs: the longest double or 64-bit integer, with
// room to spare.
inline constexpr std::size_t kNumberBytes = 32;

// Writes `value` from `at` (kNumberBytes of room) as std::to_chars writes it:
// the shortest text that reads back the same. `likelyDecimals` carries the
// decimals of the last number from one call to the next, a guess that makes
// runs of alike numbers cheaper and never changes the text. Returns the end.
char* putShortest(char* at, double value, int& likelyDecimals);

class OutputBuffer {
public:
    static constexpr std::size_t kPieceBytes = 1 << 20;

    // `path` "-" is standard output.
    explicit OutputBuffer(const std::string& path);
    OutputBuffer(const OutputBuffer&) = delete;
    OutputBuffer& operator=(const OutputBuffer&) = delete;

    // False once anything failed (the file could not be made, a write failed).
    bool good() const { return error_ == 0; }
    // The errno value of the first failure; EPIPE stands for a failed
    // standard output, which messages.h has told.
    int error() const { return error_; }
    bool toStandardOutput() const { return !file_; }

    void put(std::string_view text);
    void put(char character);
    // For text made elsewhere in pieces as large as the buffer: what the
    // buffer holds is written out, then `text` itself, without a copy.
    void putMade(std::string_view text);
    // As std::to_chars writes them: the shortest text that reads back the same.
    void putNumber(double value);
    void putInteger(std::int64_t value);
    // For a writer that formats a record of at most `count` bytes itself:
    // where it goes, then wrote() with the end of what was put there.
    char* reserve(std::size_t count) { return room(count); }
    void wrote(const char* end) { used_ = static_cast<std::size_t>(end - bytes_.get()); }

    // For text that threads write at offsets of their own, into a file only:
    // beginPutsAt() writes out what the buffer holds and gives the offset of
    // the next byte; putAt() may then be called from several threads at once,
    // for stretches that do not overlap, and gives 0 or an errno value;
    // endPutsAt() takes the end of what they wrote and the first error seen.
    bool putsAtOffsets() const { return file_ && good(); }
    std::uint64_t beginPutsAt();
    int putAt(std::uint64_t offset, std::string_view text) const;
    void endPutsAt(std::uint64_t end, int error);

    // Writes what is left and, for a file, puts it in place. False when
    // anything failed; a file's old contents then stand.
    bool finish();

private:
    // Room for `count` more bytes, writing out what the buffer holds first
    // when they would not fit.
    char* room(std::size_t count);
    void flush();
    void writeBytes(std::string_view bytes);

    std::unique_ptr<platform::AtomicFile> file_;
    std::unique_ptr<char[]> bytes_;
    std::size_t used_ = 0;
    int error_ = 0;
    int likelyDecimals_ = 1; // of the last number with decimals

};
