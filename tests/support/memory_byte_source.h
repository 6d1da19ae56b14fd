// A file image in memory as a ByteSource, for the tests and the fuzzer. Portable.
#pragma once

#include "audio_source.h"

#include <cstring>

// Reads a block of bytes it does not own: the block must outlive the source. Reads never go
// past [data, data + size), so an exactly sized heap block shows any over-read to a sanitizer.
class MemoryByteSource final : public ByteSource {
public:
    MemoryByteSource(const void* data, std::size_t size)
        : data_(static_cast<const std::uint8_t*>(data)), size_(size) {}

    std::uint64_t Size() const override { return size_; }

    std::size_t ReadAt(std::uint64_t offset, void* into, std::size_t count) override {
        if (offset >= size_ || count == 0) {
            return 0;
        }
        const std::size_t remaining = size_ - static_cast<std::size_t>(offset);
        const std::size_t n = count < remaining ? count : remaining;
        std::memcpy(into, data_ + offset, n);
        return n;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};
