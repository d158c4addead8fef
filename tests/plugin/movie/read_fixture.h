// A movie read from bytes in memory, its record kept for the test to look at
// and released when the test ends; every test ends with the host blocks,
// movies and open files it started with.
#pragma once

#include "host/testing.h"
#include "plugin/movie/index_stats.h"
#include "plugin/movie/read_movie.h"
#include "tests/support/avi_writer.h"
#include "tests/support/memory_movie.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

class ReadFixture : public ::testing::Test {
protected:
    void SetUp() override { before_ = host::testing::liveCounts(); }
    void TearDown() override
    {
        ReleaseMovie(&record_);
        movie_.reset();
        EXPECT_EQ(host::testing::liveCounts(), before_) << "something read was not given back";
    }

    std::int16_t read(const avi::Bytes& bytes)
    {
        ReleaseMovie(&record_);
        movie_ = std::make_unique<avi::MemoryMovie>(bytes);
        return ReadMovie(movie_->ref(), &record_);
    }

    std::uint32_t entries() const
    {
        return record_.index ? HostGetHandleSize(record_.index) / static_cast<std::uint32_t>(sizeof(IndexEntry)) : 0;
    }

    IndexEntry entry(std::uint32_t i) const
    {
        IndexEntry e;
        std::memcpy(&e, *record_.index + std::size_t { i } * sizeof e, sizeof e);
        return e;
    }

    IndexCounts counts(std::int16_t stream) const
    {
        IndexCounts c;
        CountIndexStream(record_.index, stream, 1, &c);
        return c;
    }

    MovieRecord record_ {};
    host::testing::LiveCounts before_;
    std::unique_ptr<avi::MemoryMovie> movie_;
};
