// The statistics of --json (and so of --stats and --csv, which render the same
// record) against the same figures worked out here from the packets ffprobe
// reads: on every movie of the corpus and tests/data, and on movies made here
// by ffmpeg with known keyframe intervals and dropped frames.
//
// ffprobe gives no packet for an empty chunk, but its timestamps keep the
// gap: a video packet's dts is its frame's number (its pts is the order of
// presentation, which B-frames change), so the frames it does not
// list are the empty ones (up to the stream's nb_frames). Its pos is where the
// chunk's data starts, 8 bytes past the chunk's header that the figures name.

#include "tests/support/cli_runner.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

const fs::path kDataDir = MA_TEST_DATA_DIR;

std::string runCommand(const std::string& command)
{
    std::string out;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[65536];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

struct Packet {
    std::int64_t pts = 0; // the packet's dts
    std::uint64_t size = 0;
    std::uint64_t pos = 0;
    double duration = 0; // in the stream's time base
    bool key = false;
};

struct ProbedStream {
    std::string kind;
    std::int64_t num = 0; // time base
    std::int64_t den = 1;
    std::int64_t frames = 0; // nb_frames
    std::optional<double> duration; // seconds
    std::vector<Packet> packets;
};

std::vector<ProbedStream> probe(const fs::path& movie)
{
    const std::string text = runCommand("ffprobe -v error -show_entries "
                                        "stream=index,codec_type,time_base,nb_frames,duration:packet=stream_index,dts,duration,"
                                        "size,pos,flags -of json '"
        + movie.string() + "' 2>/dev/null");
    const json probed = json::parse(text, nullptr, false);
    std::vector<ProbedStream> streams;
    if (probed.is_discarded())
        return streams;
    for (const json& stream : probed["streams"]) {
        ProbedStream s;
        s.kind = stream.value("codec_type", "");
        std::sscanf(stream.value("time_base", "0/1").c_str(), "%ld/%ld", &s.num, &s.den);
        s.frames = std::stol(stream.value("nb_frames", "0"));
        // ffprobe gives no duration for PCM in AVI; its length in the time
        // base is the stream header's length then.
        if (stream.contains("duration"))
            s.duration = std::stod(stream["duration"].get<std::string>());
        else if (s.frames > 0 && s.den != 0)
            s.duration = static_cast<double>(s.frames) * static_cast<double>(s.num) / static_cast<double>(s.den);
        streams.push_back(s);
    }
    for (const json& packet : probed["packets"]) {
        const auto index = packet["stream_index"].get<std::size_t>();
        if (index >= streams.size() || !packet.contains("dts"))
            continue;
        Packet p;
        p.pts = packet["dts"].get<std::int64_t>();
        p.size = std::stoull(packet["size"].get<std::string>());
        p.pos = std::stoull(packet["pos"].get<std::string>());
        p.duration = packet.contains("duration") ? packet["duration"].get<double>() : 0.0;
        p.key = packet["flags"].get<std::string>().find('K') != std::string::npos;
        streams[index].packets.push_back(p);
    }
    return streams;
}

// A video stream's frames by number, the empty ones of size 0.
struct Frame {
    std::uint64_t size = 0;
    std::uint64_t offset = 0;
    bool key = false;
};

std::vector<Frame> framesOf(const ProbedStream& stream)
{
    std::int64_t count = stream.frames;
    for (const Packet& p : stream.packets)
        count = std::max(count, p.pts + 1);
    std::vector<Frame> frames(static_cast<std::size_t>(count));
    for (const Packet& p : stream.packets)
        frames[static_cast<std::size_t>(p.pts)] = { p.size, p.pos - 8, p.key };
    return frames;
}

// The figures of one video stream as docs/statistics.md defines them.
json expectedVideoStats(const ProbedStream& stream, double window)
{
    const std::vector<Frame> frames = framesOf(stream);
    const auto n = static_cast<std::int64_t>(frames.size());
    const double frameSeconds = static_cast<double>(stream.num) / static_cast<double>(stream.den);
    auto secondOf = [&](std::int64_t i) { return i * stream.num / stream.den; };
    json stats;

    // Calendar seconds, the empty ones (a rate below one frame a second) too.
    const std::int64_t wholeSeconds = n * stream.num / stream.den;
    std::map<std::int64_t, std::pair<std::uint64_t, std::int64_t>> seconds; // bytes, frames with data
    for (std::int64_t i = 0; i < n; ++i) {
        auto& second = seconds[secondOf(i)];
        second.first += frames[static_cast<std::size_t>(i)].size;
        second.second += frames[static_cast<std::size_t>(i)].size ? 1 : 0;
    }
    for (std::int64_t s = 0; s < wholeSeconds; ++s)
        seconds.try_emplace(s, 0, 0);
    stats["peak_second"] = nullptr;
    stats["lowest_second"] = nullptr;
    stats["fewest_frames_in_second"] = nullptr;
    for (const auto& [second, figures] : seconds) {
        if (stats["peak_second"].is_null() || figures.first > stats["peak_second"]["bytes"].get<std::uint64_t>())
            stats["peak_second"] = { { "second", second }, { "bytes", figures.first } };
        if (second >= wholeSeconds)
            continue;
        if (stats["lowest_second"].is_null() || figures.first < stats["lowest_second"]["bytes"].get<std::uint64_t>())
            stats["lowest_second"] = { { "second", second }, { "bytes", figures.first } };
        if (stats["fewest_frames_in_second"].is_null()
            || figures.second < stats["fewest_frames_in_second"]["frames"].get<std::int64_t>())
            stats["fewest_frames_in_second"] = { { "second", second }, { "frames", figures.second } };
    }

    // The sliding window, every run of frames that starts within it.
    const auto length = std::min<std::int64_t>(
        n, std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil(window / frameSeconds))));
    std::uint64_t best = 0;
    std::int64_t bestStart = 0;
    for (std::int64_t start = 0; start + length <= n; ++start) {
        std::uint64_t bytes = 0;
        for (std::int64_t i = start; i < start + length; ++i)
            bytes += frames[static_cast<std::size_t>(i)].size;
        if (bytes > best) {
            best = bytes;
            bestStart = start;
        }
    }
    stats["window"] = { { "frames", length }, { "bytes", best }, { "start_frame", bestStart } };

    // Frame extremes, keyframe intervals, empty runs.
    json largest = nullptr;
    json smallest = nullptr;
    std::vector<std::int64_t> intervals;
    std::int64_t lastKey = -1;
    std::int64_t longestStart = 0;
    json runs = json::array();
    json longestRun = nullptr;
    for (std::int64_t i = 0; i < n; ++i) {
        const Frame& f = frames[static_cast<std::size_t>(i)];
        if (f.size == 0) {
            if (i == 0 || frames[static_cast<std::size_t>(i - 1)].size != 0)
                runs.push_back({ { "start", i }, { "length", 0 } });
            runs.back()["length"] = runs.back()["length"].get<std::int64_t>() + 1;
            continue;
        }
        if (largest.is_null() || f.size > largest["size"].get<std::uint64_t>())
            largest = { { "frame", i }, { "offset", f.offset }, { "size", f.size } };
        if (smallest.is_null() || f.size < smallest["size"].get<std::uint64_t>())
            smallest = { { "frame", i }, { "offset", f.offset }, { "size", f.size } };
        if (f.key) {
            if (lastKey >= 0) {
                if (intervals.empty() || i - lastKey > *std::max_element(intervals.begin(), intervals.end()))
                    longestStart = lastKey;
                intervals.push_back(i - lastKey);
            }
            lastKey = i;
        }
    }
    for (const json& run : runs)
        if (longestRun.is_null() || run["length"] > longestRun["length"])
            longestRun = run;
    stats["largest_frame"] = largest;
    stats["smallest_frame"] = smallest;
    stats["keyframe_interval"] = nullptr;
    if (!intervals.empty()) {
        std::vector<std::int64_t> sorted = intervals;
        std::sort(sorted.begin(), sorted.end());
        const std::size_t m = sorted.size();
        double sum = 0;
        for (std::int64_t v : intervals)
            sum += static_cast<double>(v);
        stats["keyframe_interval"] = {
            { "count", m },
            { "shortest", sorted.front() },
            { "longest", sorted.back() },
            { "mean", sum / static_cast<double>(m) },
            { "median", m % 2 ? static_cast<double>(sorted[m / 2]) : static_cast<double>(sorted[m / 2 - 1] + sorted[m / 2]) / 2.0 },
            { "longest_start_frame", longestStart },
        };
    }
    stats["empty_frames"] = { { "runs", runs }, { "longest", longestRun } };
    return stats;
}

// Our figures cut to the fields worked out above.
json comparable(const json& stats)
{
    json out = stats;
    if (!out["window"].is_null())
        out["window"] = { { "frames", stats["window"]["frames"] }, { "bytes", stats["window"]["bytes"] },
            { "start_frame", stats["window"]["start_frame"] } };
    for (const char* frame : { "largest_frame", "smallest_frame" })
        if (!out[frame].is_null())
            out[frame].erase("time");
    if (!out["keyframe_interval"].is_null()) {
        json& k = out["keyframe_interval"];
        for (const char* field :
             { "shortest_seconds", "longest_seconds", "mean_seconds", "median_seconds", "longest_start_time" })
            k.erase(field);
    }
    out["empty_frames"].erase("count");
    for (json& run : out["empty_frames"]["runs"])
        run.erase("time");
    if (!out["empty_frames"]["longest"].is_null())
        out["empty_frames"]["longest"].erase("time");
    return out;
}

// The interleaving as docs/statistics.md defines it, from the packets in
// file order.
std::optional<std::pair<double, double>> expectedInterleave(const ProbedStream& video, const ProbedStream& audio)
{
    struct Event {
        std::uint64_t pos;
        int which;
        double start;
        double end;
    };
    std::vector<Event> events;
    const ProbedStream* streams[2] = { &video, &audio };
    for (int which = 0; which < 2; ++which) {
        const double tb = static_cast<double>(streams[which]->num) / static_cast<double>(streams[which]->den);
        for (const Packet& p : streams[which]->packets)
            events.push_back({ p.pos, which, static_cast<double>(p.pts) * tb,
                (static_cast<double>(p.pts) + p.duration) * tb });
    }
    if (video.packets.empty() || audio.packets.empty())
        return std::nullopt;
    std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.pos < b.pos; });
    double end[2] = { 0, 0 };
    double ahead[2] = { 0, 0 };
    for (const Event& e : events) {
        ahead[e.which] = std::max(ahead[e.which], end[1 - e.which] - e.start);
        end[e.which] = std::max(end[e.which], e.end);
    }
    return std::pair { ahead[0], ahead[1] };
}

json factsOf(const fs::path& movie, const std::vector<std::string>& options = {})
{
    cli::ScratchDir scratch;
    std::vector<std::string> arguments { "--json" };
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(movie.string());
    const cli::CliRun run = cli::runCli(arguments, scratch);
    return json::parse(run.out, nullptr, false);
}

void checkMovie(const fs::path& movie, double window = 1.0)
{
    SCOPED_TRACE(movie.filename().string() + " window " + std::to_string(window));
    const std::vector<ProbedStream> streams = probe(movie);
    ASSERT_FALSE(streams.empty()) << "ffprobe read nothing";
    const json facts = factsOf(movie, { "--window", std::to_string(window) });
    ASSERT_FALSE(facts.is_discarded());
    // A movie cut short is counted from what its file holds; ffprobe reads
    // into the chunk that was cut as well.
    if (facts["status"] != "ok")
        return;
    const ProbedStream* firstVideo = nullptr;
    const ProbedStream* firstAudio = nullptr;
    for (const json& track : facts["tracks"]) {
        const ProbedStream& probed = streams.at(track["stream"].get<std::size_t>());
        if (track["kind"] == "video") {
            if (!firstVideo)
                firstVideo = &probed;
            EXPECT_EQ(comparable(track["stats"]), expectedVideoStats(probed, window))
                << "ours: " << comparable(track["stats"]).dump();
        } else {
            if (!firstAudio)
                firstAudio = &probed;
            // For PCM the report's duration is the stream's length over its
            // sample rate, as ffprobe's is; ffprobe writes six decimals.
            const json& difference = track["stats"]["duration_difference"];
            if (track["format_tag"] == 1 && firstVideo && firstVideo->duration && probed.duration) {
                ASSERT_TRUE(difference.is_number());
                EXPECT_NEAR(difference.get<double>(), *probed.duration - *firstVideo->duration, 2e-6);
            }
        }
    }
    if (firstVideo && firstAudio && !firstVideo->packets.empty() && !firstAudio->packets.empty()) {
        const auto expected = expectedInterleave(*firstVideo, *firstAudio);
        ASSERT_TRUE(expected && facts["interleave"].is_object());
        // ffprobe splits an audio chunk into packets where it likes; their
        // start and end times are the chunk's to the sample.
        EXPECT_NEAR(facts["interleave"]["audio_ahead"].get<double>(), expected->first, 1e-3);
        EXPECT_NEAR(facts["interleave"]["video_ahead"].get<double>(), expected->second, 1e-3);
    }
}

std::vector<fs::path> moviesIn(const fs::path& folder)
{
    std::vector<fs::path> movies;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".avi")
            movies.push_back(entry.path());
    std::sort(movies.begin(), movies.end());
    return movies;
}

TEST(Statistics, AgreeWithFfprobePacketsOnTheCorpus)
{
    for (const fs::path& folder : { kDataDir / "corpus", kDataDir })
        for (const fs::path& movie : moviesIn(folder))
            checkMovie(movie);
}

// Movies with keyframe intervals, drops and windows known beforehand; the
// figures must be those and ffprobe's.
TEST(Statistics, AreTheKnownOnesOfGeneratedMovies)
{
    cli::ScratchDir scratch;
    const std::string ff = "ffmpeg -hide_banner -loglevel error -y -fflags +bitexact -f lavfi ";
    struct Case {
        const char* name;
        std::string command;
        std::int64_t intervals, shortest, longest;
        json runs;
    };
    const std::vector<Case> cases = {
        { "g250.avi", "-i testsrc=size=32x24:rate=25:duration=12 -c:v mpeg4 -g 250 -bf 0 -sc_threshold 1000000000", 1,
            250, 250, json::array() },
        { "g12.avi", "-i testsrc=size=32x24:rate=24:duration=5 -c:v mpeg4 -g 12 -bf 0 -sc_threshold 1000000000", 9, 12,
            12, json::array() },
        // Frames 5 to 9 and 20 left out; the writer gives each an empty entry.
        { "drops.avi",
            "-i testsrc2=size=32x24:rate=10:duration=3 -vf \"select='not(between(n\\,5\\,9)+eq(n\\,20))'\" "
            "-fps_mode passthrough -c:v mjpeg -q:v 10",
            23, 1, 6, json::parse(R"([{"start":5,"length":5},{"start":20,"length":1}])") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = scratch / c.name;
        ASSERT_EQ(std::system((ff + c.command + " '" + path + "'").c_str()), 0);
        const json facts = factsOf(path);
        const json& stats = facts["tracks"][0]["stats"];
        EXPECT_EQ(stats["keyframe_interval"]["count"], c.intervals);
        EXPECT_EQ(stats["keyframe_interval"]["shortest"], c.shortest);
        EXPECT_EQ(stats["keyframe_interval"]["longest"], c.longest);
        json runs = stats["empty_frames"]["runs"];
        for (json& run : runs)
            run.erase("time");
        EXPECT_EQ(runs, c.runs);
        for (double window : { 1.0, 0.5, 2.5, 100.0 })
            checkMovie(path, window);
    }
}

// --frames: every chunk with data is one of ffprobe's packets, in file order
// within its stream, at its time, place and size, keyframes alike; the rows
// of the empty chunks fill the gaps in the packets' frame numbers.
// Audio chunks ffprobe may cut into packets of its own (the real movies'
// PCM), so with `videoOnly` the audio rows are only counted, and a movie cut
// short (whose last chunk ffprobe reads too) is passed over.
void checkFrames(const fs::path& movie, bool videoOnly)
{
    SCOPED_TRACE(movie.filename().string());
    cli::ScratchDir scratch;
    const cli::CliRun run = cli::runCli({ "--frames", "-", movie.string() }, scratch);
    if (videoOnly && run.status == 3)
        return;
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<ProbedStream> streams = probe(movie);
    std::vector<std::size_t> next(streams.size(), 0);
    std::vector<std::int64_t> numbers(streams.size(), 0);
    std::size_t start = run.out.find('\n') + 1;
    ASSERT_EQ(run.out.substr(0, start), "stream,kind,number,time,offset,size,keyframe,empty\n");
    while (start < run.out.size()) {
        const std::size_t end = run.out.find('\n', start);
        const std::string row = run.out.substr(start, end - start);
        start = end + 1;
        std::size_t stream = 0;
        char kind[8] = {};
        long long number = 0, offset = 0, size = 0;
        double time = 0;
        int key = 0, empty = 0;
        ASSERT_EQ(std::sscanf(row.c_str(), "%zu,%7[a-z],%lld,%lf,%lld,%lld,%d,%d", &stream, kind, &number, &time,
                              &offset, &size, &key, &empty),
                  8)
            << row;
        ASSERT_LT(stream, streams.size());
        const ProbedStream& probed = streams[stream];
        EXPECT_EQ(kind, probed.kind) << row;
        EXPECT_EQ(number, numbers[stream]++) << row;
        EXPECT_EQ(empty, size == 0 ? 1 : 0) << row;
        if (size == 0 || (videoOnly && probed.kind != "video"))
            continue;
        ASSERT_LT(next[stream], probed.packets.size()) << row;
        const Packet& packet = probed.packets[next[stream]++];
        const double tb = static_cast<double>(probed.num) / static_cast<double>(probed.den);
        EXPECT_NEAR(time, static_cast<double>(packet.pts) * tb, 1e-9) << row;
        EXPECT_EQ(static_cast<std::uint64_t>(offset), packet.pos - 8) << row;
        EXPECT_EQ(static_cast<std::uint64_t>(size), packet.size) << row;
        if (probed.kind == "video") {
            EXPECT_EQ(key != 0, packet.key) << row;
        }
    }
    for (std::size_t k = 0; k < streams.size(); ++k)
        if (streams[k].kind == "video" || (!videoOnly && streams[k].kind == "audio")) {
            EXPECT_EQ(next[k], streams[k].packets.size()) << "stream " << k;
        }
}

TEST(Frames, AreFfprobesPacketsOnTheCorpus)
{
    for (const fs::path& folder : { kDataDir / "corpus", kDataDir })
        for (const fs::path& movie : moviesIn(folder))
            checkFrames(movie, false);
}

// The real movies: one indexed by OpenDML indexes, one by its idx1.
TEST(Frames, AreFfprobesVideoPacketsOnTheRealMovies)
{
    const fs::path real = kDataDir / ".." / ".." / ".." / "shared" / "movies";
    if (!fs::is_directory(real))
        GTEST_SKIP() << "no real movies beside the repository";
    for (const fs::path& movie : moviesIn(real))
        checkFrames(movie, true);
}

TEST(Statistics, AgreeWithFfprobePacketsOnTheRealMovies)
{
    const fs::path real = kDataDir / ".." / ".." / ".." / "shared" / "movies";
    if (!fs::is_directory(real))
        GTEST_SKIP() << "no real movies beside the repository";
    for (const fs::path& movie : moviesIn(real))
        checkMovie(movie);
}

} // namespace
