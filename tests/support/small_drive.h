// The small drive of the tests of writes that a full disk cuts short: a tmpfs that a ctest
// fixture mounts (tests/windows/small_drive.sh) and names in QUORVANTIS_SMALL_DRIVE, reached
// under Wine through its Windows path. A test lays out what it needs there, then fills the rest.
#pragma once

#include "test_files.h"
#include "unix_links.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

class SmallDrive {
public:
    SmallDrive() {
        char unixPath[MAX_PATH] = "";
        char kib[32] = "";
        GetEnvironmentVariableA("QUORVANTIS_SMALL_DRIVE", unixPath, MAX_PATH);
        GetEnvironmentVariableA("QUORVANTIS_SMALL_DRIVE_KIB", kib, sizeof kib);
        folder_ = WindowsPathOf(unixPath);
        ULARGE_INTEGER total{};
        if (unixPath[0] == '\0' || folder_.empty() || !std::filesystem::is_directory(folder_)) {
            ADD_FAILURE() << "no small drive at QUORVANTIS_SMALL_DRIVE=" << unixPath
                          << " (the small_drive fixture mounts it)";
            folder_.clear();
        } else if (!GetDiskFreeSpaceExW(folder_.c_str(), nullptr, &total, nullptr) ||
                   total.QuadPart > std::strtoull(kib, nullptr, 10) * 1024) {
            // Where Wine does not see the mount (a Wine whose mount namespace missed it), the
            // folder is on the disk below, which LeaveFree would fill for every program.
            ADD_FAILURE() << "Wine does not see the small drive at " << unixPath << ": "
                          << total.QuadPart << " bytes there, more than the "
                          << (kib[0] != '\0' ? kib : "(QUORVANTIS_SMALL_DRIVE_KIB unset)")
                          << " KiB mounted";
            folder_.clear();
        }
    }
    // Takes away all that the test put there.
    ~SmallDrive() {
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(folder_, ignored)) {
            SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
            std::filesystem::remove_all(entry.path(), ignored);
        }
    }
    SmallDrive(const SmallDrive&) = delete;
    SmallDrive& operator=(const SmallDrive&) = delete;

    const std::filesystem::path& folder() const { return folder_; }

    std::uint64_t Free() const {
        ULARGE_INTEGER free{};
        GetDiskFreeSpaceExW(folder_.c_str(), &free, nullptr, nullptr);
        return free.QuadPart;
    }

    // Fills the drive with a file of its own so that at most `left` bytes stay free; false
    // where it has less than that already, or the file could not be written.
    bool LeaveFree(std::uint64_t left) {
        const std::uint64_t free = Free();
        if (folder_.empty() || free < left) {
            return false;
        }
        const std::string filler(static_cast<std::size_t>(free - left), '\0');
        return filler.empty() || testfiles::WriteFileBytes(folder_ / L"filler", filler);
    }

private:
    std::filesystem::path folder_;
};
