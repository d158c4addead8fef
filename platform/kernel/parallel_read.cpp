#include "platform/kernel/parallel_read.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Parts are whole 2 MB stretches of the buffer, so that each huge page is
// first touched by one thread.
constexpr std::uint64_t kPartAlignment = std::uint64_t { 2 } << 20;
constexpr std::uint64_t kSmallestPart = std::uint64_t { 4 } << 20;
// Beyond eight, threads mostly wait on each other for the page cache.
constexpr unsigned kMostThreads = 8;

// One pread loop: the bytes read, or -1 for an error before any.
std::int64_t readPart(int descriptor, char* out, std::uint64_t count, std::uint64_t position)
{
    std::uint64_t done = 0;
    while (done < count) {
        const ssize_t got = pread(descriptor, out + done, count - done, static_cast<off_t>(position + done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return done == 0 ? -1 : static_cast<std::int64_t>(done);
        }
        if (got == 0)
            break;
        done += static_cast<std::uint64_t>(got);
    }
    return static_cast<std::int64_t>(done);
}

unsigned threadsFor(std::uint64_t count)
{
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::uint64_t parts = std::max<std::uint64_t>(1, count / kSmallestPart);
    return static_cast<unsigned>(std::min<std::uint64_t>({ parts, cores, kMostThreads }));
}

} // namespace

namespace platform {

std::int64_t readRange(int descriptor, void* buffer, std::uint64_t count, std::uint64_t position)
{
    auto* out = static_cast<char*>(buffer);
    const unsigned threads = count < kParallelReadThreshold ? 1 : threadsFor(count);
    if (threads <= 1)
        return readPart(descriptor, out, count, position);

    // Part boundaries fall on the buffer's 2 MB boundaries; the first and
    // last parts take up the remainders.
    const auto address = reinterpret_cast<std::uintptr_t>(out);
    std::vector<std::uint64_t> starts { 0 };
    const std::uint64_t share = count / threads;
    for (unsigned k = 1; k < threads; ++k) {
        const std::uint64_t wanted = share * k;
        const std::uint64_t aligned = ((address + wanted) & ~(kPartAlignment - 1)) - address;
        if (aligned > starts.back() && aligned < count)
            starts.push_back(aligned);
    }
    starts.push_back(count);
    const std::size_t parts = starts.size() - 1;

    std::vector<std::int64_t> got(parts, 0);
    std::vector<std::thread> helpers;
    helpers.reserve(parts);
    std::size_t firstOwn = 1; // parts from here on are read by this thread
    for (std::size_t k = 1; k < parts; ++k, ++firstOwn) {
        try {
            helpers.emplace_back([&, k] { got[k] = readPart(descriptor, out + starts[k], starts[k + 1] - starts[k], position + starts[k]); });
        } catch (const std::system_error&) {
            break; // no more threads to be had: the rest is read here
        }
    }
    got[0] = readPart(descriptor, out, starts[1], position);
    for (std::size_t k = firstOwn; k < parts; ++k)
        got[k] = readPart(descriptor, out + starts[k], starts[k + 1] - starts[k], position + starts[k]);
    for (std::thread& helper : helpers)
        helper.join();

    // What one loop would have read: every whole part, then the first short one.
    std::uint64_t done = 0;
    for (std::size_t k = 0; k < parts; ++k) {
        if (got[k] < 0)
            return done == 0 ? -1 : static_cast<std::int64_t>(done);
        done += static_cast<std::uint64_t>(got[k]);
        if (static_cast<std::uint64_t>(got[k]) < starts[k + 1] - starts[k])
            break;
    }
    return static_cast<std::int64_t>(done);
}

} // namespace platform
