// A file's bytes for the host's portable readers, opened by its wide path: any name Windows
// can hold, Cyrillic letters and spaces included.
#pragma once

#include "audio_source.h"
#include "owned_handle.h"

#include <windows.h>

#include <memory>
#include <string>
#include <utility>

class FileByteSource : public ByteSource {
public:
    // Opens the file for reading (others may go on reading and writing it). On failure returns
    // null and sets `error` to one line that says why and what to check (OpenErrorText).
    static std::unique_ptr<FileByteSource> Open(const std::wstring& path, std::string& error);

    std::uint64_t Size() const override { return size_; }
    std::size_t ReadAt(std::uint64_t offset, void* into, std::size_t count) override;

private:
    FileByteSource(OwnedHandle file, std::uint64_t size) : file_(std::move(file)), size_(size) {}

    OwnedHandle file_;
    std::uint64_t size_;
};
