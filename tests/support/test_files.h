// The files tests write and the temporary folders they write them in: one helper of each, for
// the native tests and for those under Wine alike (std::filesystem takes wide paths on Windows,
// Cyrillic letters and spaces included).
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace testfiles {

namespace fs = std::filesystem;

// A folder of the test's own, `name` (one folder or several) under a fresh folder of the
// system's temporary folder; made with its parents, and removed with all it holds when the
// object goes.
class TempFolder {
public:
    explicit TempFolder(const fs::path& name = "files") {
        std::random_device random;
        std::error_code error;
        do {
            root_ = fs::temp_directory_path() / ("quorvantis_test_" + std::to_string(random()));
        } while (!fs::create_directory(root_, error) && !error);
        path_ = root_ / name;
        if (!error) {
            fs::create_directories(path_, error);
        }
        if (error) {
            // A full disk, say: the test's own failure then follows, and this says why.
            std::fprintf(stderr, "TempFolder: cannot make %s: %s\n", path_.u8string().c_str(),
                         error.message().c_str());
        }
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const fs::path& path() const { return path_; }
    fs::path operator/(const fs::path& file) const { return path_ / file; }

private:
    fs::path root_;
    fs::path path_;
};

// Writes the bytes into the file, made or replaced, and its folders with it; false when that
// failed.
inline bool WriteFileBytes(const fs::path& path, const void* data, std::size_t size) {
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    errno = 0;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    if (!out) {
        std::fprintf(stderr, "WriteFileBytes: cannot write %s: %s\n", path.u8string().c_str(),
                     errno != 0 ? std::strerror(errno) : "the stream failed");
    }
    return static_cast<bool>(out);
}
inline bool WriteFileBytes(const fs::path& path, std::string_view bytes) {
    return WriteFileBytes(path, bytes.data(), bytes.size());
}
inline bool WriteFileBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    return WriteFileBytes(path, bytes.data(), bytes.size());
}

// The file's bytes (none when it cannot be read), as a byte vector or, for comparing text, a
// std::string.
template <class Bytes = std::vector<std::uint8_t>> Bytes ReadFileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
// At most the first `most` bytes: a header, without reading a long file through.
inline std::vector<std::uint8_t> ReadFileHead(const fs::path& path, std::size_t most) {
    std::vector<std::uint8_t> bytes(most);
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(most));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

// A path as UTF-8, for messages and for the files that name paths (a player's settings).
inline std::string Utf8(const fs::path& path) {
    return path.u8string();
}

} // namespace testfiles
