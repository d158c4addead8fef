// Every movie of the cross-check corpus (tests/data/corpus) and of the sample
// folder (tests/data), analysed by the command line and read by ffprobe. Each
// figure of the report must be what ffprobe finds in the same file, or differ
// from it only where the report's own arithmetic makes it differ; each such
// rule is written down where it is applied. The expected report lines are made
// from ffprobe's figures with the report's number formats (sizes in K of 1024
// bytes or M, every figure truncated to two decimals, no decimals when whole).

#include "tests/support/cli_runner.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

extern char** environ;

namespace {

using namespace cli;

const fs::path kDataDir = MA_TEST_DATA_DIR;

// ---------------------------------------------------------------------------
// The movies.

std::vector<fs::path> moviesIn(const fs::path& directory)
{
    std::vector<fs::path> movies;
    if (fs::is_directory(directory))
        for (const fs::directory_entry& entry : fs::directory_iterator(directory))
            if (entry.is_regular_file() && entry.path().extension() == ".avi")
                movies.push_back(entry.path());
    std::sort(movies.begin(), movies.end());
    return movies;
}

std::vector<fs::path> allMovies()
{
    std::vector<fs::path> movies = moviesIn(kDataDir / "corpus");
    for (const fs::path& movie : moviesIn(kDataDir))
        movies.push_back(movie);
    return movies;
}

// ---------------------------------------------------------------------------
// ffprobe.

std::optional<fs::path> findFfprobe()
{
    const char* variable = std::getenv("PATH");
    std::string_view path = variable ? variable : "/usr/bin:/bin";
    while (!path.empty()) {
        const std::size_t colon = path.find(':');
        const std::string_view directory = path.substr(0, colon);
        if (!directory.empty()) {
            const fs::path candidate = fs::path(directory) / "ffprobe";
            if (access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        path = colon == std::string_view::npos ? std::string_view() : path.substr(colon + 1);
    }
    return std::nullopt;
}

// ffprobe's output in its flat form (one `section.path.key=value` a line), or
// nothing when it could not run or did not succeed. Streams and format come
// whole, with the streams' extra data dumped (-show_data); of the packets only
// the four fields the counts need, so that no packet's data is dumped.
std::optional<std::string> runFfprobe(const fs::path& ffprobe, const fs::path& movie, const ScratchDir& scratch)
{
    std::vector<std::string> words { ffprobe.string(), "-v", "error", "-show_format", "-show_streams", "-show_data",
        "-show_entries", "packet=stream_index,dts,size,flags", "-of", "flat", movie.string() };
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const std::string outPath = scratch / "ffprobe.out";
    const std::string errPath = scratch / "ffprobe.err";

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return std::nullopt;
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ADD_FAILURE() << "ffprobe failed on " << movie << ": " << readFile(errPath);
        return std::nullopt;
    }
    return readFile(outPath);
}

// Values of the flat form are quoted when they are text, with \n, \r, \\, \",
// \` and \$ escaped.
std::map<std::string, std::string> parseFlat(const std::string& text)
{
    std::map<std::string, std::string> fields;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string_view line(text.data() + start, end - start);
        start = end + 1;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        std::string_view raw = line.substr(equals + 1);
        std::string value;
        if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"') {
            raw = raw.substr(1, raw.size() - 2);
            for (std::size_t i = 0; i < raw.size(); ++i) {
                if (raw[i] == '\\' && i + 1 < raw.size()) {
                    const char escaped = raw[++i];
                    value += escaped == 'n' ? '\n' : escaped == 'r' ? '\r' : escaped;
                } else {
                    value += raw[i];
                }
            }
        } else {
            value = raw;
        }
        fields.emplace(std::string(line.substr(0, equals)), std::move(value));
    }
    return fields;
}

std::optional<std::int64_t> integer(const std::string& text)
{
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

std::optional<std::uint32_t> hexInteger(const std::string& text)
{
    if (text.size() < 3 || text.compare(0, 2, "0x") != 0)
        return std::nullopt;
    std::uint32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data() + 2, end, value, 16);
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

// The bytes of a hex dump as ffprobe writes it: lines of "00000000: " and
// eight groups of four hex digits (40 characters, padded with blanks on the
// last line) before the printable column.
std::string dumpedBytes(const std::string& dump)
{
    constexpr std::size_t kOffsetWidth = 10;
    constexpr std::size_t kHexWidth = 40;
    std::string bytes;
    std::size_t start = 0;
    while (start < dump.size()) {
        std::size_t end = dump.find('\n', start);
        if (end == std::string::npos)
            end = dump.size();
        const std::string_view line(dump.data() + start, end - start);
        start = end + 1;
        if (line.size() <= kOffsetWidth)
            continue;
        const std::string_view hex = line.substr(kOffsetWidth, kHexWidth);
        std::string digits;
        for (char c : hex)
            if (std::isxdigit(static_cast<unsigned char>(c)))
                digits += c;
        for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
            bytes += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
    }
    return bytes;
}

struct Fraction {
    std::int64_t num = 0; // 0 when ffprobe gave none
    std::int64_t den = 1;
};

std::optional<Fraction> fraction(const std::string& text)
{
    const std::size_t slash = text.find('/');
    if (slash == std::string::npos)
        return std::nullopt;
    const auto num = integer(text.substr(0, slash));
    const auto den = integer(text.substr(slash + 1));
    if (!num || !den || *num <= 0 || *den <= 0)
        return std::nullopt;
    return Fraction { *num, *den };
}

struct ProbedStream {
    std::string type; // "video", "audio", ...
    std::string codecName;
    std::string codecLongName;
    std::uint32_t codecTag = 0;
    std::string pixelFormat;
    std::int64_t width = 0;
    std::int64_t height = 0;
    Fraction timeBase; // dwScale / dwRate of the stream header, reduced
    std::optional<std::int64_t> headerLength; // nb_frames: the header's dwLength
    std::int64_t sampleRate = 0;
    std::int64_t channels = 0;
    std::string channelLayout;
    std::int64_t bitsPerSample = 0;
    std::int64_t bitRate = 0;
    std::string extradata;
    // From the packets.
    std::int64_t packets = 0;
    std::int64_t keyPackets = 0;
    std::int64_t emptyPackets = 0;
    std::int64_t bytes = 0;
    std::int64_t lastDts = -1;
};

struct Probe {
    std::int64_t fileSize = 0;
    std::vector<std::pair<std::string, std::string>> tags; // format tags, by name
    std::vector<ProbedStream> streams;

    std::vector<const ProbedStream*> ofType(std::string_view type) const
    {
        std::vector<const ProbedStream*> found;
        for (const ProbedStream& stream : streams)
            if (stream.type == type)
                found.push_back(&stream);
        return found;
    }
};

std::optional<Probe> probeMovie(const std::string& output)
{
    const auto fields = parseFlat(output);
    auto field = [&](const std::string& key) -> std::string {
        const auto it = fields.find(key);
        return it == fields.end() ? std::string() : it->second;
    };
    auto number = [&](const std::string& key) { return integer(field(key)).value_or(0); };

    Probe probe;
    const auto size = integer(field("format.size"));
    if (!size)
        return std::nullopt;
    probe.fileSize = *size;
    const std::string tagPrefix = "format.tags.";
    for (const auto& [key, value] : fields)
        if (key.compare(0, tagPrefix.size(), tagPrefix) == 0)
            probe.tags.emplace_back(key.substr(tagPrefix.size()), value);

    for (int i = 0; fields.contains("streams.stream." + std::to_string(i) + ".index"); ++i) {
        const std::string p = "streams.stream." + std::to_string(i) + ".";
        ProbedStream stream;
        stream.type = field(p + "codec_type");
        stream.codecName = field(p + "codec_name");
        stream.codecLongName = field(p + "codec_long_name");
        stream.codecTag = hexInteger(field(p + "codec_tag")).value_or(0);
        stream.pixelFormat = field(p + "pix_fmt");
        stream.width = number(p + "width");
        stream.height = number(p + "height");
        stream.timeBase = fraction(field(p + "time_base")).value_or(Fraction {});
        stream.headerLength = integer(field(p + "nb_frames"));
        stream.sampleRate = number(p + "sample_rate");
        stream.channels = number(p + "channels");
        stream.channelLayout = field(p + "channel_layout");
        stream.bitsPerSample = number(p + "bits_per_sample");
        stream.bitRate = number(p + "bit_rate");
        stream.extradata = dumpedBytes(field(p + "extradata"));
        probe.streams.push_back(std::move(stream));
    }

    for (int i = 0; fields.contains("packets.packet." + std::to_string(i) + ".stream_index"); ++i) {
        const std::string p = "packets.packet." + std::to_string(i) + ".";
        const std::int64_t index = number(p + "stream_index");
        if (index < 0 || index >= static_cast<std::int64_t>(probe.streams.size()))
            return std::nullopt;
        ProbedStream& stream = probe.streams[static_cast<std::size_t>(index)];
        const std::int64_t bytes = number(p + "size");
        ++stream.packets;
        stream.bytes += bytes;
        if (bytes == 0)
            ++stream.emptyPackets;
        else if (field(p + "flags").find('K') != std::string::npos)
            ++stream.keyPackets;
        if (const auto dts = integer(field(p + "dts")))
            stream.lastDts = std::max(stream.lastDts, *dts);
    }
    return probe;
}

// ---------------------------------------------------------------------------
// The report as the command line prints it: blocks of lines between blank
// lines; the additional information runs to the end, since an item may itself
// be blank.

struct Report {
    std::string title; // "Movie: NAME"
    std::vector<std::string> movie; // the block of file size, data rate, track counts
    std::vector<std::vector<std::string>> video; // each section without its heading
    std::vector<std::vector<std::string>> audio;
    std::optional<std::vector<std::string>> additional;
    std::vector<std::string> unexpected; // headings of blocks of no known kind
};

Report parseReport(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    Report report;
    std::size_t i = 0;
    auto block = [&]() {
        std::vector<std::string> found;
        while (i < lines.size() && !lines[i].empty())
            found.push_back(lines[i++]);
        while (i < lines.size() && lines[i].empty())
            ++i;
        return found;
    };
    const std::vector<std::string> first = block();
    if (!first.empty())
        report.title = first.front();
    report.movie = block();
    while (i < lines.size()) {
        if (lines[i] == "Additional information:") {
            report.additional.emplace(lines.begin() + static_cast<std::ptrdiff_t>(i) + 1, lines.end());
            break;
        }
        std::vector<std::string> section = block();
        const std::string heading = section.front();
        section.erase(section.begin());
        if (heading.starts_with("Video track "))
            report.video.push_back(std::move(section));
        else if (heading.starts_with("Audio track "))
            report.audio.push_back(std::move(section));
        else
            report.unexpected.push_back(heading);
    }
    return report;
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// ---------------------------------------------------------------------------
// The report's number formats, with a point for the decimal separator (the
// command line runs with LC_ALL=C).

std::string withHundredths(std::int64_t whole, std::int64_t hundredths)
{
    char text[40];
    if (hundredths == 0)
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(whole));
    else
        std::snprintf(text, sizeof text, "%lld.%02lld", static_cast<long long>(whole),
            static_cast<long long>(hundredths));
    return text;
}

std::string byteCount(std::int64_t count)
{
    const std::int64_t divisor = count >= 1048576 ? 1048576 : 1024;
    const std::int64_t whole = count / divisor;
    return withHundredths(whole, (count - whole * divisor) * 100 / divisor) + (divisor == 1024 ? "K" : "M");
}

// Figures that cannot be shown (a division by a zero that ffprobe gave) come
// out as "?", which no report line holds.
bool showable(double value) { return value >= 0.0 && value < 2147483648.0; }

std::string real(double value)
{
    if (!showable(value))
        return "?";
    const auto whole = static_cast<std::int64_t>(value);
    return withHundredths(whole, static_cast<std::int64_t>((value - static_cast<double>(whole)) * 100.0));
}

std::string byteRate(double value)
{
    if (!showable(value))
        return "?";
    const std::int64_t divisor = value < 1048576.0 ? 1024 : 1048576;
    const std::int64_t whole = static_cast<std::int64_t>(value) / divisor;
    const double remainder = value - static_cast<double>(whole * divisor);
    return withHundredths(whole, static_cast<std::int64_t>(remainder / static_cast<double>(divisor) * 100.0))
        + (divisor == 1024 ? "K" : "M");
}

// ---------------------------------------------------------------------------
// What the report must say, from ffprobe's figures.

// A video stream's dwLength ÷ (dwRate ÷ dwScale). ffprobe's time base is the
// header's dwScale/dwRate reduced; a reduced fraction divides to the same double.
double videoDuration(const ProbedStream& video)
{
    const double frameRate = static_cast<double>(video.timeBase.den) / static_cast<double>(video.timeBase.num);
    return static_cast<double>(video.headerLength.value_or(0)) / frameRate;
}

// The index entries of a video stream. ffprobe's AVI reader drops an index
// entry of length 0 instead of giving it as an empty packet, but keeps its place
// in the timeline: a video packet's dts is the number of its index entry. So the
// entries up to the last nonempty one are its dts + 1, and the empty ones among
// them are those that gave no packet (plus any packet of size 0).
std::int64_t indexEntries(const ProbedStream& video) { return video.lastDts + 1; }

std::int64_t emptyEntries(const ProbedStream& video)
{
    return indexEntries(video) - video.packets + video.emptyPackets;
}

// What biBitCount holds, where ffprobe can tell. The decoders of these codecs
// choose their output format by the header's depth, so the format ffprobe shows
// names it. (Raw pal8 would also be the form of 2- and 4-bit frames, which no
// movie here holds: one would fail here and want a rule of its own.)
std::optional<int> depthFromPixelFormat(const std::string& codec, const std::string& pixelFormat)
{
    struct Rule {
        const char* codec;
        const char* pixelFormat;
        int depth;
    };
    static constexpr Rule kRules[] = {
        { "rawvideo", "pal8", 8 },
        { "rawvideo", "rgb555le", 16 },
        { "rawvideo", "bgr24", 24 },
        { "rawvideo", "bgra", 32 },
        { "cinepak", "pal8", 8 },
        { "cinepak", "rgb24", 24 },
        { "msvideo1", "pal8", 8 },
        { "msvideo1", "rgb555le", 16 },
        { "huffyuv", "yuv422p", 16 },
        { "huffyuv", "bgr0", 24 },
        { "huffyuv", "bgra", 32 },
    };
    for (const Rule& rule : kRules)
        if (codec == rule.codec && pixelFormat == rule.pixelFormat)
            return rule.depth;
    // These decoders take their format from the coded frames, so ffprobe's
    // format says nothing of the header. ffmpeg's AVI writer, which made every
    // movie here, puts 24 in biBitCount when the encoder states no depth, as none
    // of these encoders does (ZMBV's palettized frames included).
    static constexpr const char* kCodedFormat[] = { "mjpeg", "mpeg4", "h264", "dvvideo", "zmbv" };
    for (const char* coded : kCodedFormat)
        if (codec == coded)
            return 24;
    return std::nullopt;
}

// biHeight: ffprobe shows every height as positive. An uncompressed frame
// stored top-down has a negative biHeight (ffmpeg writes raw video that way);
// the report shows the height's magnitude, the lines the frame has, which is
// ffprobe's height either way.
std::int64_t headerHeight(const ProbedStream& video)
{
    return video.height;
}

// The four characters of biCompression in file order, ending at a zero byte;
// the value 1 is run-length encoding, shown as "RLE ".
std::string compressorCode(std::uint32_t tag)
{
    if (tag == 1)
        return "RLE ";
    std::string code;
    for (int shift = 0; shift < 32; shift += 8) {
        const char c = static_cast<char>((tag >> shift) & 0xFF);
        if (c == '\0')
            break;
        code += c;
    }
    return code;
}

std::vector<std::string> expectedVideoSection(const ProbedStream& video)
{
    std::vector<std::string> lines;
    const std::int64_t length = video.headerLength.value_or(0);
    lines.push_back("Total duration is " + real(videoDuration(video)) + " seconds");
    // The average frame is the bytes over the header's dwLength, empty entries included.
    lines.push_back("Size is " + byteCount(video.bytes) + " bytes (average frame = "
        + byteRate(static_cast<double>(video.bytes) / static_cast<double>(length)) + " bytes)");
    const std::int64_t empty = emptyEntries(video);
    const std::int64_t delta = video.packets - video.emptyPackets - video.keyPackets;
    if (empty != 0)
        lines.push_back("This movie appears to have DROPPED FRAMES");
    if (delta != 0)
        lines.push_back("There are " + std::to_string(video.keyPackets) + " keyframes, " + std::to_string(delta)
            + " delta frames.");
    else
        lines.push_back("There are " + std::to_string(video.keyPackets) + " keyframes.");
    if (empty != 0)
        lines.push_back("There are " + std::to_string(empty) + " empty frames.");
    lines.push_back("Frame rate is "
        + real(static_cast<double>(video.timeBase.den) / static_cast<double>(video.timeBase.num)) + " fps");
    lines.push_back("Frame size is " + std::to_string(video.width) + " x " + std::to_string(headerHeight(video)));
    if (const auto depth = depthFromPixelFormat(video.codecName, video.pixelFormat))
        lines.push_back("Depth is " + std::to_string(*depth) + " bits.");
    else
        ADD_FAILURE() << "no rule for the depth of " << video.codecName << " decoded as " << video.pixelFormat;
    if (video.codecTag == 0) {
        lines.push_back("Compressor: none.");
    } else {
        // The description is the codec's long name in libavcodec, the library
        // behind the video compressor manager; its field holds 127 characters.
        lines.push_back("Compressor: '" + compressorCode(video.codecTag) + "', " + video.codecLongName.substr(0, 127));
    }
    return lines;
}

constexpr std::uint32_t kPcmTag = 1;

// How the report treats an audio stream's format.
enum class AudioKind {
    Pcm, // wFormatTag 1
    Converted, // compressed, and the audio compression manager decodes it
    Extensible, // WAVE_FORMAT_EXTENSIBLE, which the manager cannot convert
};

// ffprobe's AVI reader gives PCM stored as WAVE_FORMAT_EXTENSIBLE (tag 0xFFFE)
// the tag of its sub-format, 1. Only that form carries a channel mask, and the
// PCM decoders keep the layout the file gives, so PCM whose channel layout
// ffprobe knows was stored extensible; plain PCM's layout is "unknown".
AudioKind audioKind(const ProbedStream& audio)
{
    if (audio.codecTag != kPcmTag)
        return AudioKind::Converted;
    const bool hasLayout = !audio.channelLayout.empty() && audio.channelLayout != "unknown";
    return audio.codecName.starts_with("pcm_") && hasLayout ? AudioKind::Extensible : AudioKind::Pcm;
}

// The duration line, or nothing where the report's figure is not fixed by the
// stream: for a format that nothing converts, no step gives the duration a value.
using ExpectedLine = std::optional<std::string>;

std::vector<ExpectedLine> expectedAudioSection(const ProbedStream& audio, const std::string& movie)
{
    std::vector<ExpectedLine> lines;
    const std::int64_t length = audio.headerLength.value_or(0);
    const AudioKind kind = audioKind(audio);
    // Samples in the stream: ffprobe's time base is the header's dwScale/dwRate,
    // one block's samples over the rate, so dwLength blocks hold this many.
    const std::int64_t scaled = length * audio.timeBase.num * audio.sampleRate;
    if (scaled % audio.timeBase.den != 0)
        ADD_FAILURE() << movie << ": the header's blocks hold no whole number of samples";
    const std::int64_t samples = scaled / audio.timeBase.den;
    // Compressed audio is reckoned by the 16-bit PCM it decodes to, with the
    // source's channels and rate.
    const std::int64_t pcmBytes = samples * audio.channels * 2;

    switch (kind) {
    case AudioKind::Pcm:
        // dwLength ÷ nSamplesPerSec: ffmpeg's header counts PCM in samples.
        lines.push_back("Duration is " + real(static_cast<double>(length) / static_cast<double>(audio.sampleRate))
            + " seconds");
        break;
    case AudioKind::Converted: {
        // The PCM bytes, halved for two channels and halved again for 16 bits,
        // are the sample frames, over the rate.
        std::int64_t frames = pcmBytes;
        if (audio.channels == 2)
            frames >>= 1;
        frames >>= 1;
        lines.push_back("Duration is " + real(static_cast<double>(frames) / static_cast<double>(audio.sampleRate))
            + " seconds");
        break;
    }
    case AudioKind::Extensible:
        lines.push_back(std::nullopt);
        break;
    }
    lines.push_back("Size is " + byteCount(audio.bytes) + " bytes");
    // Stereo is exactly two channels, except that a format nothing converts is
    // stereo with any number above one.
    const bool stereo = kind == AudioKind::Extensible ? audio.channels > 1 : audio.channels == 2;
    lines.push_back("Rate is " + std::to_string(audio.sampleRate) + " samples/sec" + (stereo ? ", stereo" : ""));
    // PCM shows 16 bits for 16-bit samples and 8 for any other size; converted
    // audio the 16 bits of the PCM it decodes to; unconverted audio the source's
    // wBitsPerSample, whatever it is (for PCM, what ffprobe gives as its bits).
    const std::int64_t bits = kind == AudioKind::Pcm ? (audio.bitsPerSample == 16 ? 16 : 8)
        : kind == AudioKind::Converted                ? 16
                                                      : audio.bitsPerSample;
    lines.push_back("Sample size is " + std::to_string(bits) + " bits");
    if (kind == AudioKind::Converted) {
        // The audio compression manager's driver is libavcodec's decoder, and its
        // short name the codec's long name, cut to the 31 characters its field holds.
        lines.push_back("Compatible compressor: " + audio.codecLongName.substr(0, 31));
        const double ratio = static_cast<double>(pcmBytes) / static_cast<double>(audio.bytes);
        if (ratio != 1.0)
            lines.push_back("Compression ratio is " + real(ratio) + ":1");
    } else if (kind == AudioKind::Extensible) {
        // The audio compression manager, like the 16-bit one it stands for, knows
        // nothing of WAVE_FORMAT_EXTENSIBLE, which came later: the name is the
        // one for a format tag without a conversion, 0xFFFE shown as a signed
        // 16-bit number.
        lines.push_back("Compatible compressor: Unknown (ID = -2)");
    }
    return lines;
}

// The lines with each unfixed one taken from the report, so that a comparison
// shows every other difference.
std::string joinedExpected(const std::vector<ExpectedLine>& expected, const std::vector<std::string>& actual)
{
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < expected.size(); ++i)
        lines.push_back(expected[i] ? *expected[i] : i < actual.size() ? actual[i] : "(missing)");
    return joined(lines);
}

// ---------------------------------------------------------------------------
// The test: one instance per movie.

class CrossCheck : public testing::TestWithParam<fs::path> {
protected:
    void SetUp() override
    {
        const auto ffprobe = findFfprobe();
        if (!ffprobe)
            GTEST_SKIP() << "ffprobe is not installed; nothing to check the reports against";
        const auto output = runFfprobe(*ffprobe, movie(), scratch);
        ASSERT_TRUE(output) << "ffprobe did not run";
        probe = probeMovie(*output);
        ASSERT_TRUE(probe) << "ffprobe's output has no file size or names a stream it did not list";
        for (const ProbedStream& stream : probe->streams) {
            if (stream.type != "video" && stream.type != "audio")
                continue;
            ASSERT_NE(stream.timeBase.num, 0) << "ffprobe gave no time base for a stream";
            ASSERT_TRUE(stream.headerLength) << "ffprobe gave no header length for a stream";
        }

        const CliRun run = runCli({ movie().string() }, scratch);
        ASSERT_EQ(run.status, 0) << run.err;
        report = parseReport(run.out);
        EXPECT_TRUE(report.unexpected.empty()) << joined(report.unexpected);
    }

    const fs::path& movie() const { return GetParam(); }

    ScratchDir scratch;
    std::optional<Probe> probe;
    Report report;
};

TEST_P(CrossCheck, MovieFigures)
{
    EXPECT_EQ(report.title, "Movie: " + movie().filename().string());
    std::vector<std::string> expected;
    expected.push_back("File size is " + byteCount(probe->fileSize));
    // The timecode is the file's ISMP item, which ffprobe shows as the tag
    // "timecode"; the host keeps at most 17 of its characters.
    for (const auto& [key, value] : probe->tags)
        if (key == "timecode")
            expected.push_back("Timecode: " + value.substr(0, 17));

    const auto video = probe->ofType("video");
    const auto audio = probe->ofType("audio");
    // An audio stream whose header's dwLength is 0 is not counted.
    const auto countedAudio = std::count_if(audio.begin(), audio.end(),
        [](const ProbedStream* stream) { return stream->headerLength.value_or(0) != 0; });
    double rate = 0.0;
    if (!video.empty()) {
        // The RIFF form's length over the first video stream's duration; a file
        // of one form is that form and its 8-byte header.
        rate = static_cast<double>(probe->fileSize - 8) / videoDuration(*video.front());
    } else if (countedAudio != 0) {
        // Without video, the first counted audio stream's nAvgBytesPerSec, which
        // ffprobe gives as the stream's bit rate.
        const auto first = std::find_if(audio.begin(), audio.end(),
            [](const ProbedStream* stream) { return stream->headerLength.value_or(0) != 0; });
        rate = static_cast<double>((*first)->bitRate / 8);
    }
    expected.push_back("Average data rate is " + byteRate(rate) + " per second");
    expected.push_back("Contains " + std::to_string(video.size()) + " video track(s) and "
        + std::to_string(countedAudio) + " audio track(s).");
    EXPECT_EQ(joined(report.movie), joined(expected));
}

TEST_P(CrossCheck, VideoTracks)
{
    const auto video = probe->ofType("video");
    ASSERT_EQ(report.video.size(), video.size());
    for (std::size_t i = 0; i < video.size(); ++i) {
        SCOPED_TRACE("video track " + std::to_string(i + 1));
        // ffmpeg's writer counts every chunk it writes in dwLength, empty ones
        // too, so the header's length is the index's entries. An empty entry
        // after the last nonempty one would show here, as ffprobe cannot see it.
        EXPECT_EQ(video[i]->headerLength.value_or(-1), indexEntries(*video[i]));
        EXPECT_EQ(joined(report.video[i]), joined(expectedVideoSection(*video[i])));
    }
}

TEST_P(CrossCheck, AudioTracks)
{
    const auto audio = probe->ofType("audio");
    const bool anyCounted = std::any_of(audio.begin(), audio.end(),
        [](const ProbedStream* stream) { return stream->headerLength.value_or(0) != 0; });
    // Every audio stream gets a section, counted or not, once one is counted.
    ASSERT_EQ(report.audio.size(), anyCounted ? audio.size() : 0);
    for (std::size_t i = 0; i < report.audio.size(); ++i) {
        SCOPED_TRACE("audio track " + std::to_string(i + 1));
        EXPECT_EQ(joined(report.audio[i]), joinedExpected(expectedAudioSection(*audio[i], movie().string()), report.audio[i]));
    }
}

// Code points of UTF-8 text; a byte that starts no valid sequence stands alone.
std::vector<std::uint32_t> codePoints(const std::string& text)
{
    std::vector<std::uint32_t> points;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        std::uint32_t point = length == 1 ? lead : lead & (0x3F >> (length - 1));
        std::size_t n = 1;
        for (; n < length && i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80; ++n)
            point = (point << 6) | (static_cast<unsigned char>(text[i + n]) & 0x3F);
        if (n != length) {
            point = lead;
            n = 1;
        }
        points.push_back(point);
        i += n;
    }
    return points;
}

// ffprobe shows the bytes of an item that are not UTF-8 as U+FFFD; the report
// shows them as the Windows-1252 characters they are. So U+FFFD in ffprobe's
// value stands for any one character outside ASCII in the report.
bool sameItem(const std::string& reported, const std::string& probed)
{
    constexpr std::uint32_t kReplacement = 0xFFFD;
    const auto a = codePoints(reported);
    const auto b = codePoints(probed);
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && !(b[i] == kReplacement && a[i] >= 0x80))
            return false;
    return true;
}

// The INFO items: ffprobe gives each as a format tag. Matched as a set: the
// tags are a dictionary, which need not keep the file's order.
TEST_P(CrossCheck, AdditionalInformation)
{
    std::vector<std::string> items;
    for (const auto& [key, value] : probe->tags)
        items.push_back(value);
    if (items.empty()) {
        EXPECT_FALSE(report.additional) << joined(report.additional.value_or(std::vector<std::string>()));
        return;
    }
    ASSERT_TRUE(report.additional);
    std::vector<std::string> lines = *report.additional;
    EXPECT_EQ(lines.size(), items.size()) << joined(lines);
    for (const std::string& item : items) {
        const auto match
            = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) { return sameItem(line, item); });
        if (match == lines.end()) {
            ADD_FAILURE() << "INFO item \"" << item << "\" is not in the report's additional information";
            continue;
        }
        lines.erase(match);
    }
}

std::string movieName(const testing::TestParamInfo<fs::path>& info)
{
    std::string name = info.param.parent_path().filename().string() + "_" + info.param.stem().string();
    std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); },
        '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Movies, CrossCheck, testing::ValuesIn(allMovies()), movieName);

} // namespace
