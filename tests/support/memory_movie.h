// A host movie whose file is bytes held by the object, given back on destruction.
#pragma once

#include "host/testing.h"
#include "host/zelminfo.h"
#include "tests/support/avi_writer.h"

#include <string>
#include <utility>

namespace avi {

class MemoryMovie {
public:
    explicit MemoryMovie(Bytes bytes, const std::string& name = "memory.avi")
        : bytes_(std::move(bytes))
        , ref_(host::testing::openMemoryMovie(name, bytes_))
    {
    }
    ~MemoryMovie() { HostCloseMovie(ref_); }
    MemoryMovie(const MemoryMovie&) = delete;
    MemoryMovie& operator=(const MemoryMovie&) = delete;

    MovieRef ref() const { return ref_; }
    const Bytes& bytes() const { return bytes_; }

private:
    Bytes bytes_;
    MovieRef ref_;
};

} // namespace avi
