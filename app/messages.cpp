/*
 * Sends the program's text either into a held MovieOutput or straight to standard output and
 * standard error. holdOutput sets the pointer that complain and writeOut look up at each call;
 * releaseOutput later copies such a buffer to the real streams. The first failed write to standard
 * output sets a flag that stays set and that outputFailed reports. Pointer and flag are one per
 * process.
 */
#include "app/messages.h"

#include "app/cli_options.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

MovieOutput*& held()
{
    static MovieOutput* output = nullptr;
    return output;
}

bool writeAll(std::FILE* stream, std::string_view bytes)
{
    // The flush makes a full disk or closed pipe show up here, not at some later write.
    return std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size() && std::fflush(stream) == 0;
}

bool& stdoutFailedFlag()
{
    static bool failed = false;
    return failed;
}

void toldStdoutFailed()
{
    stdoutFailedFlag() = true;
    // errno must still be the failed write's, so nothing may come between that write and this
    // call.
    std::string line = std::string(kProgram) + ": standard output: " + std::strerror(errno) + "\n";
    writeAll(stderr, line);
}

} // namespace

bool outputFailed()
{
    return stdoutFailedFlag();
}

void holdOutput(MovieOutput* output)
{
    held() = output;
}

void complain(const std::string& subject, const std::string& message)
{
    std::string line = std::string(kProgram) + ": ";
    if (!subject.empty())
        line += visibleControls(subject) + ": ";
    // A line feed inside the text becomes ^J, so the one added here is the only line end.
    line += visibleControls(message) + "\n";
    if (MovieOutput* output = held())
        output->err += line;
    else
        writeAll(stderr, line);
}

bool writeOut(std::string_view bytes)
{
    if (MovieOutput* output = held()) {
        // Holding cannot report a stream failure; that surfaces when releaseOutput writes the
        // buffer.
        output->out.append(bytes);
        return true;
    }
    if (writeAll(stdout, bytes))
        return true;
    toldStdoutFailed();
    return false;
}

bool releaseOutput(const MovieOutput& output, Flush flush)
{
    // Standard output is flushed before anything goes to standard error, so
    // that the two streams keep their order on a terminal.
    if (output.err.empty() && flush == Flush::Later) {
        if (std::fwrite(output.out.data(), 1, output.out.size(), stdout) == output.out.size())
            return true;
        toldStdoutFailed();
        return false;
    }
    bool written = writeAll(stdout, output.out);
    if (!written)
        toldStdoutFailed();
    // Standard error is written even if standard output has just failed, so the movie's messages
    // are not lost.
    writeAll(stderr, output.err);
    return written;
}

bool flushOut()
{
    if (std::fflush(stdout) == 0)
        return true;
    toldStdoutFailed();
    return false;
}

std::string visibleControls(std::string_view text, ControlsKept kept)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if ((c == '\n' || c == '\t') && kept == ControlsKept::LineEndsAndTabs) {
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            out += '^';
            // Escape, 0x1B, becomes 0x5B and reads ^[.
            out += static_cast<char>(c + 0x40);
        } else if (c == 0x7F) {
            out += "^?";
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80
                   && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            // The second byte equals the code point: C2 9B gives <U+009B>, eight characters and a
            // terminator.
            char code[10];
            std::snprintf(code, sizeof code, "<U+%04X>", static_cast<unsigned char>(text[i + 1]));
            out += code;
            ++i;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

bool outputIsTerminal()
{
    static const bool terminal = isatty(STDOUT_FILENO) != 0;
    return terminal;
}
