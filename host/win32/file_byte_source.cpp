#include "file_byte_source.h"

#include "open_error.h"
#include "program_folder.h"

#include <algorithm>

namespace {
constexpr std::size_t MaxReadBytes = 1u << 30; // one ReadFile takes a DWORD count
}

std::unique_ptr<FileByteSource> FileByteSource::Open(const std::wstring& path, std::string& error) {
    OwnedHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size;
    if (!file || !GetFileSizeEx(file.get(), &size)) {
        error = OpenErrorText(FullPathOf(path), GetLastError());
        return nullptr;
    }
    return std::unique_ptr<FileByteSource>(
        new FileByteSource(std::move(file), static_cast<std::uint64_t>(size.QuadPart)));
}

std::size_t FileByteSource::ReadAt(std::uint64_t offset, void* into, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        // On a handle opened for synchronous reading, the OVERLAPPED offset is where it reads.
        OVERLAPPED at = {};
        const std::uint64_t position = offset + done;
        at.Offset = static_cast<DWORD>(position);
        at.OffsetHigh = static_cast<DWORD>(position >> 32);
        const DWORD want = static_cast<DWORD>(std::min(count - done, MaxReadBytes));
        DWORD got = 0;
        if (!ReadFile(file_.get(), static_cast<char*>(into) + done, want, &got, &at) || got == 0) {
            break; // the end of the file, or a read error: the caller gets what there is
        }
        done += got;
    }
    return done;
}
