#include "app/output_buffer.h"

#include "app/messages.h"

#include <cerrno>
#include <charconv>
#include <cstring>

namespace {

constexpr double kPowersOfTen[] = { 1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6 };
constexpr int kMostFastDecimals = 6;

// Whether `digits` / 10^decimals, the nearest such number to `value`, reads
// back as `value`: both are exact doubles, and their quotient is the correctly
// rounded reading of the decimal text.
bool readsBack(double value, int decimals, std::int64_t& digits)
{
    digits = static_cast<std::int64_t>(value * kPowersOfTen[decimals] + 0.5);
    return static_cast<double>(digits) / kPowersOfTen[decimals] == value;
}

// digits / 10^decimals, for digits of more figures than decimals.
char* writeDecimal(char* at, std::int64_t digits, int decimals)
{
    char* end = std::to_chars(at, at + kNumberBytes, digits).ptr;
    const auto places = static_cast<std::size_t>(decimals);
    std::memmove(end - places + 1, end - places, places);
    *(end - places) = '.';
    return end + 1;
}

// The shortest text of `value` as std::to_chars writes it, for the common
// case of a number from 1 up to 10^9, whole or with at most six decimals that
// read back exactly (a chunk's second at most frame rates); nullptr otherwise.
// The exponent form is never shorter for these. Below 10^9 two decimals of
// six places never read back as the same double, so the one found with
// `likelyDecimals` places (as many as the last number had), stripped of its
// trailing zeros, is the shortest.
char* fastDecimal(char* at, double value, int& likelyDecimals)
{
    if (!(value >= 1.0 && value < 1e9))
        return nullptr;
    const auto whole = static_cast<std::int64_t>(value);
    if (static_cast<double>(whole) == value) {
        // 100 and 1e+02 are as long; 1000 is longer than 1e+03.
        return whole % 10 == 0 ? nullptr : std::to_chars(at, at + kNumberBytes, whole).ptr;
    }
    std::int64_t digits = 0;
    int decimals = likelyDecimals;
    if (!readsBack(value, decimals, digits)) {
        for (decimals = 1; decimals <= kMostFastDecimals && !readsBack(value, decimals, digits); ++decimals) { }
        if (decimals > kMostFastDecimals)
            return nullptr;
    }
    while (digits % 10 == 0) {
        digits /= 10;
        --decimals;
    }
    likelyDecimals = decimals;
    return writeDecimal(at, digits, decimals);
}

} // namespace

char* putShortest(char* at, double value, int& likelyDecimals)
{
    if (char* end = fastDecimal(at, value, likelyDecimals))
        return end;
    const auto [end, error] = std::to_chars(at, at + kNumberBytes, value);
    if (error == std::errc())
        return end;
    *at = '0';
    return at + 1;
}

OutputBuffer::OutputBuffer(const std::string& path)
    : bytes_(new char[kPieceBytes])
{
    if (path == "-")
        return;
    file_ = std::make_unique<platform::AtomicFile>();
    if (!file_->open(path))
        error_ = file_->error() ? file_->error() : EIO;
}

void OutputBuffer::writeBytes(std::string_view bytes)
{
    if (bytes.empty() || error_)
        return;
    if (file_) {
        if (!file_->write(bytes.data(), bytes.size()))
            error_ = file_->error() ? file_->error() : EIO;
    } else if (!writeOut(bytes)) {
        error_ = EPIPE;
    }
}

void OutputBuffer::flush()
{
    writeBytes(std::string_view(bytes_.get(), used_));
    used_ = 0;
}

char* OutputBuffer::room(std::size_t count)
{
    if (used_ + count > kPieceBytes)
        flush();
    return bytes_.get() + used_;
}

void OutputBuffer::put(std::string_view text)
{
    while (!text.empty()) {
        const std::size_t piece = std::min(text.size(), kPieceBytes);
        std::memcpy(room(piece), text.data(), piece);
        used_ += piece;
        text.remove_prefix(piece);
    }
}

void OutputBuffer::putMade(std::string_view text)
{
    flush();
    writeBytes(text);
}

std::uint64_t OutputBuffer::beginPutsAt()
{
    flush();
    return file_ ? file_->position() : 0;
}

int OutputBuffer::putAt(std::uint64_t offset, std::string_view text) const
{
    return file_ ? file_->writeAt(offset, text.data(), text.size()) : EBADF;
}

void OutputBuffer::endPutsAt(std::uint64_t end, int error)
{
    if (error && !error_)
        error_ = error;
    if (!file_ || error_)
        return;
    file_->continueAt(end);
    if (file_->failed())
        error_ = file_->error();
}

void OutputBuffer::put(char character)
{
    *room(1) = character;
    ++used_;
}

void OutputBuffer::putNumber(double value)
{
    char* at = room(kNumberBytes);
    used_ += static_cast<std::size_t>(putShortest(at, value, likelyDecimals_) - at);
}

void OutputBuffer::putInteger(std::int64_t value)
{
    char* at = room(kNumberBytes);
    used_ += static_cast<std::size_t>(std::to_chars(at, at + kNumberBytes, value).ptr - at);
}

bool OutputBuffer::finish()
{
    flush();
    if (!file_)
        return good();
    if (error_) {
        file_->discard();
        return false;
    }
    if (!file_->commit())
        error_ = file_->error() ? file_->error() : EIO;
    return good();
}
