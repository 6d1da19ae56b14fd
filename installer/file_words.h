// What went wrong with a file the installer or the uninstaller writes, reads or removes, in the
// user's words and language: the clause its messages end with ("C:\Winamp\winamp.ini could not
// be written whole: the disk is full"). Portable, and free of any runtime as the settings code
// is: the Win32 part passes the error code, and the system's own words for the codes not worded
// here.
#pragma once

#include "language.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// The Win32 error codes worded here (winerror.h's values), and those ini_helper.dll gives for
// what it refuses itself.
namespace FileError {
constexpr std::uint32_t AccessDenied = 5;            // ERROR_ACCESS_DENIED
constexpr std::uint32_t NotEnoughMemory = 8;         // ERROR_NOT_ENOUGH_MEMORY
constexpr std::uint32_t WriteProtect = 19;           // ERROR_WRITE_PROTECT
constexpr std::uint32_t SharingViolation = 32;       // ERROR_SHARING_VIOLATION
constexpr std::uint32_t LockViolation = 33;          // ERROR_LOCK_VIOLATION
constexpr std::uint32_t HandleDiskFull = 39;         // ERROR_HANDLE_DISK_FULL
constexpr std::uint32_t DiskFull = 112;              // ERROR_DISK_FULL
constexpr std::uint32_t Directory = 267;             // ERROR_DIRECTORY
constexpr std::uint32_t DirectoryNotSupported = 336; // ERROR_DIRECTORY_NOT_SUPPORTED
constexpr std::uint32_t BadDevice = 1200;            // ERROR_BAD_DEVICE: the path names a device
constexpr std::uint32_t UnsupportedType = 1630;      // ERROR_UNSUPPORTED_TYPE: a UTF-16 file
constexpr std::uint32_t ReparsePoint = 4395;         // ERROR_REPARSE_POINT_ENCOUNTERED: a link
constexpr std::uint32_t FileReadOnly = 6009;         // ERROR_FILE_READ_ONLY
} // namespace FileError

// Whether the error is one of a file that another program holds, or that is read-only: the
// user may close the program (or clear the attribute) and try again.
bool IsInUseOrReadOnly(std::uint32_t error);

// One clause on `error` met at `path`, in `language`, written NUL-terminated into `text`, cut
// to `capacity` - 1 characters; returns its length. A path that names a device is said to,
// whatever the error. `systemText` is the system's own description of an error not worded
// here (FormatMessage's, its full stop and line end dropped), or empty.
std::size_t DescribeFileError(std::uint32_t error, std::u16string_view path,
                              std::u16string_view systemText, char16_t* text, std::size_t capacity,
                              Language language);
