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
    // As std::to_chars writes them: the shortest text that reads back the same.
    void putNumber(double value);
    void putInteger(std::int64_t value);
    // For a writer that formats a record of at most `count` bytes itself:
    // where it goes, then wrote() with the end of what was put there.
    char* reserve(std::size_t count) { return room(count); }
    void wrote(const char* end) { used_ = static_cast<std::size_t>(end - bytes_.get()); }

    // Writes what is left and, for a file, puts it in place. False when
    // anything failed; a file's old contents then stand.
    bool finish();

private:
    // Room for `count` more bytes, writing out what the buffer holds first
    // when they would not fit.
    char* room(std::size_t count);
    void flush();

    std::unique_ptr<platform::AtomicFile> file_;
    std::unique_ptr<char[]> bytes_;
    std::size_t used_ = 0;
    int error_ = 0;
    int likelyDecimals_ = 1; // of the last number with decimals

};
