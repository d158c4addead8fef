// The command line's messages and output streams. Every message has the form
// "movie-analysis: SUBJECT: what happened[: why]", SUBJECT being a path as the
// user typed it; its control characters are always shown as ^X, since a file
// name or a movie's text could otherwise drive the terminal.
//
// While a movie is being analysed its output may be held in a MovieOutput
// (so that movies analysed side by side come out in order); otherwise it goes
// straight to the streams.
#pragma once

#include <string>
#include <string_view>

struct MovieOutput {
    std::string out; // bytes for standard output
    std::string err; // lines for standard error
};

// Output held from now on goes to `output`; nullptr writes straight through.
void holdOutput(MovieOutput* output);

// Tells a message on standard error (or into the held output). An empty
// subject leaves out its part.
void complain(const std::string& subject, const std::string& message);

// Bytes for standard output (or the held output). False when standard output
// failed; that is told on standard error.
bool writeOut(std::string_view bytes);

// Whether writing to standard output has failed; the rest of the work is then
// not worth doing.
bool outputFailed();

// Writes a held movie's output to the streams. False when standard output
// failed. Flush::Later leaves standard output in its buffer (unless the movie
// has lines for standard error), for a caller that releases many movies in a
// row and then calls flushOut.
enum class Flush { Now, Later };
bool releaseOutput(const MovieOutput& output, Flush flush = Flush::Now);
// Flushes standard output; false, told as any failed write, when that fails.
bool flushOut();

// `text` with every control character shown as ^X (DEL as ^?) and the C1
// controls of UTF-8 as <U+0080>...<U+009F>; a report keeps its line ends and
// tabs, a message line keeps none.
enum class ControlsKept { LineEndsAndTabs, None };
std::string visibleControls(std::string_view text, ControlsKept kept = ControlsKept::None);

// Whether standard output is a terminal, so that movie text must be shown
// with its control characters visible.
bool outputIsTerminal();
