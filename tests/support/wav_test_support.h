// What the WAV tests share: file images built byte by byte, and byte sources that watch what
// the reader reads.
#pragma once

#include "audio_source.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace wavtest {

using Bytes = std::vector<std::uint8_t>;

inline void Put16(Bytes& b, unsigned v) {
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}
inline void Put24(Bytes& b, std::uint32_t v) {
    Put16(b, v & 0xFFFF);
    b.push_back((v >> 16) & 0xFF);
}
inline void Put32(Bytes& b, std::uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
inline void PutId(Bytes& b, const char* id) {
    for (int i = 0; i < 4; ++i) {
        b.push_back(static_cast<std::uint8_t>(id[i]));
    }
}

// A chunk with the size taken from the body, padded to even length.
inline Bytes Chunk(const char* id, const Bytes& body) {
    Bytes b;
    PutId(b, id);
    Put32(b, static_cast<std::uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    if (body.size() % 2 != 0) {
        b.push_back(0);
    }
    return b;
}

// A chunk header that announces `size` bytes, with the body given separately.
inline Bytes ChunkClaiming(const char* id, std::uint32_t size, const Bytes& body) {
    Bytes b;
    PutId(b, id);
    Put32(b, size);
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

inline Bytes Riff(std::initializer_list<Bytes> chunks, const char* form = "WAVE") {
    Bytes body;
    PutId(body, form);
    for (const Bytes& c : chunks) {
        body.insert(body.end(), c.begin(), c.end());
    }
    Bytes b;
    PutId(b, "RIFF");
    Put32(b, static_cast<std::uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// Overwrites the 32-bit little-endian value at `at`.
inline Bytes Patch32(Bytes b, std::size_t at, std::uint32_t v) {
    if (b.size() < at + 4) {
        b.resize(at + 4); // a file the tools made too short; the test then fails on its content
    }
    for (std::size_t i = 0; i < 4; ++i) {
        b.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
    }
    return b;
}

struct Fmt {
    unsigned tag = 1;
    unsigned channels = 2;
    std::uint32_t rate = 44100;
    unsigned bits = 16;
    int alignError = 0; // added to the correct block align
    int rateError = 0;  // added to the correct byte rate
};

inline Bytes FmtBody(const Fmt& f) {
    Bytes b;
    const unsigned align = f.channels * f.bits / 8;
    Put16(b, f.tag);
    Put16(b, f.channels);
    Put32(b, f.rate);
    Put32(b, f.rate * align + f.rateError);
    Put16(b, align + f.alignError);
    Put16(b, f.bits);
    return b;
}

// WAVE_FORMAT_EXTENSIBLE: cbSize 22, valid bits, channel mask, then the sub-format GUID.
inline Bytes ExtensibleBody(Fmt f, unsigned subFormat) {
    f.tag = 0xFFFE;
    Bytes b = FmtBody(f);
    Put16(b, 22);
    Put16(b, f.bits);
    Put32(b, f.channels == 2 ? 0x3 : f.channels == 6 ? 0x3F : 0x4);
    Put16(b, subFormat);
    const Bytes tail = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
}

inline Bytes Pcm16(std::initializer_list<int> samples) {
    Bytes b;
    for (int s : samples) {
        Put16(b, static_cast<unsigned>(s) & 0xFFFF);
    }
    return b;
}

// Records every read it passes on.
class CountingByteSource final : public ByteSource {
public:
    struct Read {
        std::uint64_t offset;
        std::size_t count;
    };

    explicit CountingByteSource(std::unique_ptr<ByteSource> inner) : inner_(std::move(inner)) {}
    std::uint64_t Size() const override { return inner_->Size(); }
    std::size_t ReadAt(std::uint64_t offset, void* into, std::size_t count) override {
        reads_->push_back({offset, count});
        return inner_->ReadAt(offset, into, count);
    }
    // Stays valid after the reader that owns this source is gone.
    std::shared_ptr<std::vector<Read>> reads() const { return reads_; }

private:
    std::unique_ptr<ByteSource> inner_;
    std::shared_ptr<std::vector<Read>> reads_ = std::make_shared<std::vector<Read>>();
};

// A file on disk, read through the C++ library: for the tests only (vishost reads by wide path
// through the platform).
class FileByteSource final : public ByteSource {
public:
    explicit FileByteSource(const std::filesystem::path& path)
        : file_(path, std::ios::binary | std::ios::ate) {
        size_ = file_ ? static_cast<std::uint64_t>(file_.tellg()) : 0;
    }
    bool ok() const { return static_cast<bool>(file_); }
    std::uint64_t Size() const override { return size_; }
    std::size_t ReadAt(std::uint64_t offset, void* into, std::size_t count) override {
        file_.clear();
        file_.seekg(static_cast<std::streamoff>(offset));
        file_.read(static_cast<char*>(into), static_cast<std::streamsize>(count));
        return static_cast<std::size_t>(file_.gcount());
    }

private:
    std::ifstream file_;
    std::uint64_t size_ = 0;
};

} // namespace wavtest
