// Compressed audio of every common kind, made by ffmpeg beside a short video:
// the duration the report gives must be within 1 % of ffprobe's. MP3 comes as
// ffmpeg writes it (a sample size of 0, a block per frame) and with the
// headers other writers give it: a sample size of 1 over a scale of 32, and
// the constant-rate form of one byte a sample at its byte rate.

#include "host/zelminfo.h"
#include "plugin/movie/read_movie.h"
#include "plugin/report/report_figures.h"
#include "tests/support/cli_runner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace {

using namespace cli;

std::string commandOutput(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// ffprobe's duration of the audio stream: its own, or the sum of its
// packets' when it gives none.
double probeDuration(const std::string& path)
{
    const std::string stream = commandOutput("ffprobe -v error -select_streams a:0 -show_entries stream=duration -of csv=p=0 '" + path + "'");
    if (stream.find("N/A") == std::string::npos && !stream.empty())
        return std::atof(stream.c_str());
    const std::string packets = commandOutput("ffprobe -v error -select_streams a:0 -show_entries packet=duration_time -of csv=p=0 '" + path + "'");
    double sum = 0;
    for (std::size_t at = 0; at < packets.size();) {
        sum += std::atof(packets.c_str() + at);
        const std::size_t end = packets.find('\n', at);
        at = end == std::string::npos ? packets.size() : end + 1;
    }
    return sum;
}

std::uint32_t load32(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

void store32(std::string& bytes, std::size_t at, std::uint32_t value)
{
    std::memcpy(bytes.data() + at, &value, 4);
}

// The audio stream's `strh` data gets dwSampleSize 1 and the byte rate over
// `scale`; dwLength becomes the stream's bytes. nBlockAlign stays unless
// `blockAlign` is set.
std::function<void(std::string&)> bytesAsSamples(std::uint32_t scale, std::uint16_t blockAlign)
{
    return [scale, blockAlign](std::string& bytes) {
        const std::size_t strh = bytes.find("strh", bytes.find("strh") + 4) + 8;
        const std::size_t strf = bytes.find("strf", strh) + 8;
        const std::uint32_t byteRate = load32(bytes, strf + 8);
        // The chunks of the `movi` list, stream 1's added up.
        const std::size_t movi = bytes.find("movi");
        const std::size_t listEnd = movi - 4 + load32(bytes, movi - 4);
        std::uint64_t total = 0;
        for (std::size_t at = movi + 4; at + 8 <= listEnd && at + 8 <= bytes.size();) {
            const std::uint32_t size = load32(bytes, at + 4);
            if (bytes.compare(at, 4, "01wb") == 0)
                total += size;
            at += 8 + size + (size & 1);
        }
        store32(bytes, strh + 20, scale);
        store32(bytes, strh + 24, byteRate * scale);
        store32(bytes, strh + 32, static_cast<std::uint32_t>(total));
        store32(bytes, strh + 44, 1);
        if (blockAlign)
            std::memcpy(bytes.data() + strf + 12, &blockAlign, 2);
    };
}

struct Case {
    const char* name;
    const char* codec; // ffmpeg's audio options
    std::function<void(std::string&)> patch = {};
};

TEST(CompressedAudio, DurationIsWithinOnePercentOfFfprobes)
{
    if (std::system("command -v ffmpeg >/dev/null 2>&1 && command -v ffprobe >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ffmpeg is not installed";
    const Case cases[] = {
        { "aac", "-c:a aac" },
        { "mp3", "-c:a libmp3lame -b:a 32k" },
        { "mp3, sample size 1 over scale 32", "-c:a libmp3lame -b:a 32k", bytesAsSamples(32, 0) },
        { "mp3, constant rate", "-c:a libmp3lame -b:a 32k", bytesAsSamples(1, 1) },
        { "mp2", "-c:a mp2" },
        { "ac3", "-c:a ac3" },
        { "adpcm_ms", "-c:a adpcm_ms" },
        { "adpcm_ima_wav", "-c:a adpcm_ima_wav" },
        { "gsm", "-c:a libgsm_ms -ar 8000" },
        { "alaw", "-c:a pcm_alaw" },
        { "mulaw", "-c:a pcm_mulaw" },
    };
    ScratchDir scratch;
    for (const Case& c : cases) {
        const std::string path = scratch / "audio.avi";
        const std::string made = commandOutput(
            "ffmpeg -v error -y -f lavfi -i sine=sample_rate=44100:duration=3 -f lavfi -i testsrc=s=64x48:r=10 -t 3 "
            + std::string(c.codec) + " -c:v mjpeg -map 1:v -map 0:a -fflags +bitexact '" + path + "' 2>&1");
        ASSERT_TRUE(fs::exists(path)) << c.name << ": " << made;
        if (c.patch) {
            std::string bytes = readFile(path);
            c.patch(bytes);
            writeFile(path, bytes);
        }
        const double expected = probeDuration(path);
        ASSERT_GT(expected, 2.5) << c.name;

        MovieRef movie = HostOpenMovie(path.c_str(), 0, 0, kMovieFileTypeAvi);
        auto* record = reinterpret_cast<MovieRecord*>(HostNewPtr(sizeof(MovieRecord)));
        EXPECT_EQ(ReadMovie(movie, record), kReadMovieOk) << c.name;
        IndexCounts counts;
        CountIndexStream(record->index, 1, 0, &counts);
        AudioFigures audio;
        ComputeAudioFigures(record, 1, 1, counts, &audio);
        EXPECT_NEAR(audio.duration, expected, expected * 0.01) << c.name;
        ReleaseMovie(record);
        HostDisposePtr(reinterpret_cast<Ptr>(record));
        HostCloseMovie(movie);
        fs::remove(path);
    }
}

} // namespace
