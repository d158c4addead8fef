#include "app/row_ranges.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <semaphore>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Below this many rows one thread makes them in a few milliseconds at most,
// less than starting threads would save; the sample movies and the small
// movies of a batch (whose workers are processes of their own, one a core)
// start none.
constexpr std::size_t kParallelRows = std::size_t { 1 } << 18;

// On the 15-core development machine 10^7 rows came some 25 % faster on
// twelve threads than on eight, and no faster on more: then the reading of
// the index and the one thread that writes bound them, and a shared
// machine's other work keeps some cores.
constexpr unsigned kMostThreads = 12;

// Buffers of each thread: one being formatted while the one before waits
// for its turn to be written. A thread's own buffers stay in its core's cache.
constexpr std::size_t kBuffersPerThread = 2;

// Starts run(thread) on up to `count` threads; fewer when the system gives
// fewer (none at all: the caller then does the work alone). They are joined by
// the destructor.
class Threads {
public:
    Threads(unsigned count, const std::function<void(unsigned)>& run)
    {
        threads_.reserve(count);
        for (unsigned i = 0; i < count; ++i) {
            try {
                threads_.emplace_back(run, i);
            } catch (const std::system_error&) {
                break;
            }
        }
    }
    ~Threads()
    {
        for (std::thread& thread : threads_)
            thread.join();
    }
    Threads(const Threads&) = delete;
    Threads& operator=(const Threads&) = delete;

    std::size_t count() const { return threads_.size(); }

private:
    std::vector<std::thread> threads_;
};

// The ranges formatted and not yet written, and who may format which: range r
// goes into slot r % slots once range r - slots has been written, and into a
// buffer of the formatting thread's own that holds no range still to be
// written.
struct Pipeline {
    static constexpr std::size_t kNoRange = SIZE_MAX;
    struct Slot {
        const char* bytes = nullptr;
        std::size_t length = 0;
        bool ready = false; // formatted, not yet written
    };
    struct Buffer {
        std::unique_ptr<char[]> bytes;
        std::size_t range = kNoRange; // the last formatted into it
    };

    std::mutex mutex;
    std::condition_variable formatted;
    std::condition_variable written;
    std::vector<Slot> slots;
    std::vector<Buffer> buffers; // kBuffersPerThread of each thread in turn
    std::size_t nextToFormat = 0;
    std::size_t nextToWrite = 0;
    bool stopped = false;
};

// Ranges that their formatting threads write into a file themselves, a few
// consecutive ranges a write: a write's offset is known once every range
// before it has been formatted, and each thread writes its ranges there and
// goes on to the next with the same buffer.
struct PlacedRanges {
    static constexpr std::size_t kUnknown = SIZE_MAX;
    // Ranges a write: fewer, larger writes take the file's lock fewer times
    // (10^7 rows of the series: 97 against 87 ms with 4). The buffer is four
    // ranges' room, of which only what the rows need is ever touched.
    static constexpr std::size_t kRangesAWrite = 4;
    static constexpr std::ptrdiff_t kWritersAtOnce = 2;

    std::mutex mutex;
    std::condition_variable placed;
    std::vector<std::size_t> lengths; // of each write, kUnknown until formatted
    std::vector<std::uint64_t> offsets; // of the writes before nextToPlace
    std::size_t nextToFormat = 0;
    std::size_t nextToPlace = 0;
    std::uint64_t end = 0; // of the writes placed
    int error = 0;
    // The file system takes one buffered write into a file at a time: a
    // second one waiting keeps it busy, and more only spin on its lock (on
    // the development machine 10^7 frames took as long with two writers as
    // with twelve, and less than half the system time).
    std::counting_semaphore<kWritersAtOnce> writers { kWritersAtOnce };
};

void placeRanges(OutputBuffer& sink, std::size_t ranges, std::size_t room, unsigned threads,
                 const std::function<char*(std::size_t range, char* at)>& format)
{
    constexpr std::size_t kBatch = PlacedRanges::kRangesAWrite;
    const std::size_t writes = (ranges + kBatch - 1) / kBatch;
    PlacedRanges placing;
    placing.lengths.assign(writes, PlacedRanges::kUnknown);
    placing.offsets.resize(writes);
    placing.end = sink.beginPutsAt();

    const auto run = [&](unsigned) {
        std::unique_ptr<char[]> buffer(new char[room * kBatch]);
        std::unique_lock lock(placing.mutex);
        while (placing.error == 0 && placing.nextToFormat < writes) {
            const std::size_t write = placing.nextToFormat++;
            lock.unlock();
            char* at = buffer.get();
            for (std::size_t range = write * kBatch; range < ranges && range < (write + 1) * kBatch; ++range)
                at = format(range, at);
            const auto length = static_cast<std::size_t>(at - buffer.get());
            lock.lock();
            placing.lengths[write] = length;
            if (write == placing.nextToPlace) {
                for (; placing.nextToPlace < writes && placing.lengths[placing.nextToPlace] != PlacedRanges::kUnknown;
                     ++placing.nextToPlace) {
                    placing.offsets[placing.nextToPlace] = placing.end;
                    placing.end += placing.lengths[placing.nextToPlace];
                }
                placing.placed.notify_all();
            }
            placing.placed.wait(lock, [&] { return placing.error != 0 || write < placing.nextToPlace; });
            if (placing.error != 0)
                return;
            const std::uint64_t offset = placing.offsets[write];
            lock.unlock();
            placing.writers.acquire();
            const int error = sink.putAt(offset, std::string_view(buffer.get(), length));
            placing.writers.release();
            lock.lock();
            if (error != 0 && placing.error == 0) {
                placing.error = error;
                placing.placed.notify_all();
            }
        }
    };
    {
        // The calling thread makes ranges too; with no thread to be had it
        // makes them all.
        Threads workers(threads, run);
        run(threads);
    }
    sink.endPutsAt(placing.end, placing.error);
}

// The ranges formatted one after the other straight into the sink's buffer.
void writeInTurn(OutputBuffer& sink, std::size_t ranges, std::size_t room,
                 const std::function<char*(std::size_t range, char* at)>& format)
{
    for (std::size_t range = 0; range < ranges && sink.good(); ++range) {
        char* at = sink.reserve(room);
        sink.wrote(format(range, at));
    }
}

} // namespace

unsigned rowThreads(std::size_t rows)
{
    if (rows < kParallelRows)
        return 0;
    return std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads);
}

void forEachRange(std::size_t ranges, unsigned threads, const std::function<void(std::size_t)>& work)
{
    std::atomic<std::size_t> next = 0;
    const auto run = [&](unsigned) {
        for (std::size_t range; (range = next.fetch_add(1, std::memory_order_relaxed)) < ranges;)
            work(range);
    };
    Threads workers(threads, run);
    if (workers.count() == 0)
        run(0);
}

void writeRanges(OutputBuffer& sink, std::size_t ranges, std::size_t room, unsigned threads,
                 const std::function<char*(std::size_t range, char* at)>& format)
{
    if (threads == 0 || !sink.good()) {
        writeInTurn(sink, ranges, room, format);
        return;
    }
    if (sink.putsAtOffsets()) {
        placeRanges(sink, ranges, room, threads, format);
        return;
    }
    Pipeline pipeline;
    pipeline.slots.resize(kBuffersPerThread * threads);
    pipeline.buffers.resize(kBuffersPerThread * threads);
    const std::size_t slots = pipeline.slots.size();

    const auto run = [&](unsigned thread) {
        std::unique_lock lock(pipeline.mutex);
        for (std::size_t turn = 0;; ++turn) {
            Pipeline::Buffer& buffer = pipeline.buffers[thread * kBuffersPerThread + turn % kBuffersPerThread];
            pipeline.written.wait(lock, [&] {
                return pipeline.stopped || pipeline.nextToFormat >= ranges
                    || (pipeline.nextToFormat < pipeline.nextToWrite + slots
                        && (buffer.range == Pipeline::kNoRange || buffer.range < pipeline.nextToWrite));
            });
            if (pipeline.stopped || pipeline.nextToFormat >= ranges)
                return;
            const std::size_t range = pipeline.nextToFormat++;
            buffer.range = range;
            lock.unlock();
            if (!buffer.bytes)
                buffer.bytes.reset(new char[room]);
            char* begin = buffer.bytes.get();
            const std::size_t length = static_cast<std::size_t>(format(range, begin) - begin);
            lock.lock();
            pipeline.slots[range % slots] = { begin, length, true };
            // The writer waits for no other range.
            if (range == pipeline.nextToWrite)
                pipeline.formatted.notify_one();
        }
    };
    Threads workers(threads, run);
    if (workers.count() == 0) {
        // No thread could be had: the rows are made here after all.
        writeInTurn(sink, ranges, room, format);
        return;
    }
    for (std::size_t range = 0; range < ranges; ++range) {
        Pipeline::Slot& slot = pipeline.slots[range % slots];
        {
            std::unique_lock lock(pipeline.mutex);
            pipeline.formatted.wait(lock, [&] { return slot.ready; });
        }
        sink.putMade(std::string_view(slot.bytes, slot.length));
        std::lock_guard lock(pipeline.mutex);
        slot.ready = false;
        pipeline.nextToWrite = range + 1;
        pipeline.stopped = !sink.good();
        pipeline.written.notify_all();
        if (pipeline.stopped)
            break;
    }
}
