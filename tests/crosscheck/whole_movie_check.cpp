// Real movies (the folder MA_REAL_MOVIES the build names: ../shared/movies
// beside the repository unless configured otherwise) and generated ones that
// the corpus cannot hold: OpenDML movies past 1, 2 and 4 GB (sparse files, so
// they cost no disk), several extension forms, field indexes, a movie whose
// idx1 was removed and a capture cut inside its `movi` list. For each, what the
// reader counts and what the report says must be what ffprobe's packets give,
// and the graph's values must be those computed from the packets' positions
// and sizes.
#include "plugin/graph/rate_series.h"
#include "host/testing.h"
#include "plugin/movie/index_stats.h"
#include "plugin/movie/read_movie.h"
#include "plugin/module/instance.h"
#include "tests/support/cli_runner.h"
#include "tests/support/opendml_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace cli;

const fs::path kDataDir = MA_TEST_DATA_DIR;
const fs::path kRealMovies = MA_REAL_MOVIES;

struct Packet {
    int stream;
    std::int64_t size;
    std::int64_t position; // of the data, as ffprobe gives it
    bool key;
};

// The packets ffprobe reads, or nothing when it is not installed.
std::optional<std::vector<Packet>> probePackets(const fs::path& movie)
{
    if (std::system("command -v ffprobe >/dev/null 2>&1") != 0)
        return std::nullopt;
    const std::string command = "ffprobe -v quiet -show_entries packet=stream_index,size,pos,flags -of csv=p=0 '"
        + movie.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return std::nullopt;
    std::vector<Packet> packets;
    char line[256];
    while (std::fgets(line, sizeof line, pipe)) {
        Packet p {};
        char flags[16] = "";
        long long size = 0;
        long long position = 0;
        if (std::sscanf(line, "%d,%lld,%lld,%15s", &p.stream, &size, &position, flags) == 4) {
            p.size = size;
            p.position = position;
            p.key = flags[0] == 'K';
            packets.push_back(p);
        }
    }
    pclose(pipe);
    return packets;
}

// The report's byte counts: K of 1024 below a megabyte, M above, truncated to
// two decimals, no decimals when whole.
std::string byteCount(std::uint64_t count)
{
    const std::uint64_t divisor = count >= 1048576 ? 1048576 : 1024;
    const std::uint64_t whole = count / divisor;
    const std::uint64_t hundredths = count % divisor * 100 / divisor;
    char text[40];
    if (hundredths == 0)
        std::snprintf(text, sizeof text, "%llu%s", static_cast<unsigned long long>(whole), divisor == 1024 ? "K" : "M");
    else
        std::snprintf(text, sizeof text, "%llu.%02llu%s", static_cast<unsigned long long>(whole),
                      static_cast<unsigned long long>(hundredths), divisor == 1024 ? "K" : "M");
    return text;
}

struct Movie {
    std::string name;
    fs::path path;
    bool hasIndex; // key status is in the file
    bool cut;
    // ffprobe reads no field index and takes every frame of such a movie for
    // a keyframe.
    bool probeKnowsKeys = true;
    // Writes a generated movie at `path` (false when it cannot); none for a
    // real movie.
    std::function<bool(const fs::path&)> make = {};
    std::string info = {}; // an INFO item the report must show
};

// What the reader makes of one movie.
struct Reading {
    std::int16_t status = -1;
    std::uint64_t fileLength = 0;
    std::int16_t source = 0;
    std::map<int, IndexCounts> streams;
    std::vector<std::int32_t> series;
    double frameRate = 0;
};

Reading readMovie(const fs::path& path)
{
    Reading r;
    MovieRef movie = HostOpenMovie(path.c_str(), 0, 0, kMovieFileTypeAvi);
    auto* record = reinterpret_cast<MovieRecord*>(HostNewPtr(sizeof(MovieRecord)));
    r.status = ReadMovie(movie, record);
    r.fileLength = record->fileLength;
    r.source = record->indexSource;
    for (std::int16_t s = 0; s < static_cast<std::int16_t>(record->mainHeader.dwStreams) && s < kMaxStreams; ++s)
        CountIndexStream(record->index, s, 1, &r.streams[s]);
    Handle instance = HostNewClearHandle(sizeof(InstanceRecord));
    InstanceOf(instance)->movie = movie;
    InstanceOf(instance)->movieRecord = record;
    Handle graph = HostNewClearHandle(sizeof(GraphRecord));
    GraphOf(graph)->instance = instance;
    BuildRateSeries(graph);
    r.frameRate = GraphOf(graph)->frameRate;
    for (std::int32_t i = 0; i < GraphOf(graph)->frameCount; ++i)
        r.series.push_back(SeriesAt(GraphOf(graph)->series, i));
    HostDisposePtr(GraphOf(graph)->series);
    HostDisposeHandle(graph);
    ReleaseMovie(record);
    HostDisposePtr(reinterpret_cast<Ptr>(record));
    HostDisposeHandle(instance);
    HostCloseMovie(movie);
    return r;
}

// The movies, made in a scratch folder that lives as long as the test program.
class Movies {
public:
    Movies()
    {
        for (const char* name : { "canon_MVI_4823.avi", "kodak_100_0306.avi", "fs_invalid__JPEG2000_missing_data.avi" }) {
            const fs::path path = kRealMovies / name;
            if (fs::exists(path))
                movies_.push_back({ name, path, std::string(name).find("JPEG2000") == std::string::npos,
                                    std::string(name).find("missing_data") != std::string::npos });
        }
        const fs::path kodak = kRealMovies / "kodak_100_0306.avi";
        if (fs::exists(kodak))
            addWithoutIdx1(kodak);
        addGenerated();
    }
    ~Movies() { fs::remove_all(scratch_.path()); }
    const std::vector<Movie>& all() const { return movies_; }

private:
    void addWithoutIdx1(const fs::path& from)
    {
        movies_.push_back({ "kodak without idx1", scratch_ / "kodak_without_idx1.avi", false, false, true,
                            [from](const fs::path& path) {
                                std::string bytes = readFile(from);
                                const std::size_t at = bytes.rfind("idx1");
                                if (at == std::string::npos)
                                    return false;
                                std::uint32_t size;
                                std::memcpy(&size, bytes.data() + at + 4, 4);
                                bytes.erase(at, 8 + size + (size & 1));
                                const auto riff = static_cast<std::uint32_t>(bytes.size() - 8);
                                std::memcpy(bytes.data() + 4, &riff, 4);
                                writeFile(path, bytes);
                                return true;
                            } });
    }

    // A plan of `frames` video frames of `frameBytes` at 25 fps and an audio
    // chunk after each.
    static avi::OpenDmlPlan bigPlan(int frames, std::uint32_t frameBytes)
    {
        avi::OpenDmlPlan plan;
        avi::MoviePlan& m = plan.movie;
        const auto count = static_cast<std::uint32_t>(frames);
        m.header = avi::mainHeader(2, count, 320, 240, 40000);
        m.streams = { avi::videoStream(count, 25, 320, 240), avi::audioStream(count * 441, 11025) };
        m.streams[0].format = avi::bitmapInfoHeader(320, 240, 24, "DX50");
        for (int i = 0; i < frames; ++i) {
            m.frames.push_back({ 0, "dc", frameBytes + static_cast<std::uint32_t>(i % 7) * 1000, i % 12 == 0 });
            m.frames.push_back({ 1, "wb", 441, true });
        }
        return plan;
    }

    // With `withoutIndexes` the super indexes are renamed, so that the movie
    // has no index the reader takes and must be walked.
    void addSparse(const std::string& name, const avi::OpenDmlPlan& plan, bool withoutIndexes = false)
    {
        movies_.push_back({ name, scratch_ / (name + ".avi"), !withoutIndexes, false, true,
                            [plan, withoutIndexes](const fs::path& path) {
                                if (!avi::writeSparseOpenDml(path.string(), plan))
                                    return false;
                                if (withoutIndexes) {
                                    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
                                    std::string head(8192, '\0');
                                    file.read(head.data(), static_cast<std::streamsize>(head.size()));
                                    for (std::size_t at = head.find("indx"); at != std::string::npos;
                                         at = head.find("indx", at + 4)) {
                                        file.seekp(static_cast<std::streamoff>(at));
                                        file.write("JUNK", 4);
                                    }
                                }
                                return true;
                            } });
    }

    void addBytes(const std::string& name, const avi::Bytes& bytes, bool hasIndex, bool cut,
                  bool probeKnowsKeys = true)
    {
        movies_.push_back({ name, scratch_ / (name + ".avi"), hasIndex, cut, probeKnowsKeys,
                            [bytes](const fs::path& path) {
                                writeFile(path, std::string(bytes.begin(), bytes.end()));
                                return true;
                            } });
    }

    void addGenerated()
    {
        // ffmpeg's layout: a full idx1 for the first form, OpenDML indexes for all.
        addSparse("opendml_1200M", bigPlan(1200, 1 << 20));
        avi::OpenDmlPlan withInfo = bigPlan(2300, 1 << 20);
        withInfo.afterHeader.push_back(avi::list("INFO", { avi::chunk("ISFT", avi::Bytes { 'L', 'a', 'v', 'f', 0 }) }));
        addSparse("opendml_2300M", withInfo);
        movies_.back().info = "Lavf"; // in the header, found though the file is past 2 GB
        addSparse("opendml_5000M", bigPlan(5000, 1 << 20));
        avi::OpenDmlPlan unindexed = bigPlan(5000, 1 << 20);
        unindexed.withIdx1 = false;
        addSparse("no_index_5000M", unindexed, true);

        avi::OpenDmlPlan forms = bigPlan(60, 3000);
        forms.formLimit = 40000;
        forms.withIdx1 = false;
        addBytes("multi_avix", avi::openDmlBytes(forms), true, false);
        avi::OpenDmlPlan fields = bigPlan(40, 3000);
        fields.twoFields = true;
        fields.withIdx1 = false;
        addBytes("two_fields", avi::openDmlBytes(fields), true, false, false);

        avi::MoviePlan plain = bigPlan(50, 2000).movie;
        plain.withIndex = false;
        addBytes("idx1_removed", avi::movieBytes(plain), false, false);
        plain.withIndex = true;
        avi::Bytes whole = avi::movieBytes(plain);
        whole.resize(whole.size() / 2);
        addBytes("cut_in_movi", whole, false, true);
    }

    ScratchDir scratch_;
    std::vector<Movie> movies_;
};

const Movies& movies()
{
    static Movies instance;
    return instance;
}

class WholeMovie : public testing::TestWithParam<std::size_t> {};

TEST_P(WholeMovie, FiguresAndGraphAgreeWithFfprobe)
{
    if (GetParam() >= movies().all().size())
        GTEST_SKIP() << "movie not available: the real movies are not in MA_REAL_MOVIES (" << kRealMovies << ")";
    const Movie& movie = movies().all()[GetParam()];
    if (movie.make && !movie.make(movie.path))
        GTEST_SKIP() << "no sparse files here";
    // A generated movie goes when the test ends, whatever its outcome.
    struct Remove {
        const Movie& movie;
        ~Remove()
        {
            if (movie.make)
                fs::remove(movie.path);
        }
    } remove { movie };
    const auto packets = probePackets(movie.path);
    if (!packets)
        GTEST_SKIP() << "ffprobe is not installed";
    const std::uint64_t fileLength = fs::file_size(movie.path);

    ScratchDir scratch;
    const CliRun run = runCli({ movie.path.string() }, scratch);
    EXPECT_EQ(run.status, movie.cut ? 3 : 0) << movie.name << run.err;
    EXPECT_NE(run.out.find("File size is " + byteCount(fileLength) + "\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("no index") != std::string::npos, !movie.hasIndex) << run.out;

    if (!movie.info.empty()) {
        EXPECT_NE(run.out.find("Additional information:\n" + movie.info + "\n"), std::string::npos) << run.out;
    }
    const Reading reading = readMovie(movie.path);
    EXPECT_EQ(reading.fileLength, fileLength);

    // Every packet, a packet cut by the end of the file with the bytes ffprobe
    // could read of it, which is what the file holds.
    std::map<int, std::vector<Packet>> byStream;
    for (const Packet& p : *packets)
        byStream[p.stream].push_back(p);

    for (const auto& [stream, list] : byStream) {
        const IndexCounts& counts = reading.streams.at(stream);
        std::uint64_t bytes = 0;
        std::int32_t keys = 0;
        for (const Packet& p : list) {
            bytes += static_cast<std::uint64_t>(p.size);
            keys += p.key;
        }
        EXPECT_EQ(counts.byteTotal, bytes) << movie.name << " stream " << stream;
        const bool video = stream == 0;
        if (!video)
            continue; // ffprobe splits PCM chunks into packets of its own size
        // ffprobe drops empty packets; the report counts them apart.
        EXPECT_EQ(counts.keyFrames + counts.deltaFrames, static_cast<std::int32_t>(list.size())) << movie.name;
        if (movie.hasIndex && movie.probeKnowsKeys) {
            EXPECT_EQ(counts.keyFrames, keys) << movie.name;
        }
        EXPECT_NE(run.out.find("Size is " + byteCount(bytes) + " bytes"), std::string::npos) << run.out;

        // The graph: the distance from one video packet to the next, the first
        // packet's size for the first, summed over one second of frames and
        // negated for keyframes. Movies with empty frames have chunks ffprobe
        // does not list, whose distances it cannot give.
        if (counts.emptyFrames != 0 || reading.frameRate != static_cast<int>(reading.frameRate))
            continue;
        const auto perSecond = static_cast<std::size_t>(reading.frameRate);
        std::vector<std::int64_t> distances;
        std::vector<std::int32_t> expected;
        for (std::size_t i = 0; i < list.size(); ++i) {
            distances.push_back(i == 0 ? list[0].size : list[i].position - list[i - 1].position);
            std::int64_t sum = 0;
            for (std::size_t k = distances.size() > perSecond ? distances.size() - perSecond : 0; k < distances.size(); ++k)
                sum += distances[k];
            const auto value = static_cast<std::int32_t>(sum);
            // Without an index the keyframes are those of the compressor.
            const bool key = movie.hasIndex ? list[i].key : reading.source == kIndexFromChunks && counts.deltaFrames == 0;
            expected.push_back(key ? -value : value);
        }
        std::vector<std::int32_t> series = reading.series;
        if (!movie.probeKnowsKeys) {
            for (std::int32_t& v : series)
                v = v < 0 ? -v : v;
            for (std::int32_t& v : expected)
                v = v < 0 ? -v : v;
        }
        EXPECT_EQ(series, expected) << movie.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Movies, WholeMovie, testing::Range<std::size_t>(0, 12),
                         [](const testing::TestParamInfo<std::size_t>& param) {
                             if (param.param >= movies().all().size())
                                 return "absent_" + std::to_string(param.param);
                             std::string name = movies().all()[param.param].name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

} // namespace
