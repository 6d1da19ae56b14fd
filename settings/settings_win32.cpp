/*
 * Answers the portable settings resolver's questions through Win32 calls.
 * ResolvePlayerSettingsWin32 fills a table of function pointers and passes it on with a context
 * pointer to its own Win32Platform, which the file and room callbacks cast back to reach their
 * buffers. Failures come back as return values, and memory comes from the process heap through
 * HeapBuffer.
 */
#include "settings_win32.h"

#include <shlobj.h>

#include <utility>

namespace {

// Plain CSIDL numbers; above them the flags (CSIDL_FLAG_CREATE and others) begin.
constexpr std::int32_t MaxPlainCsidl = 0xFF;

// Lives for one ResolvePlayerSettingsWin32 call. The two buffers are separate so that asking for
// room neither moves nor overwrites the bytes of the file just read.
struct Win32Platform {
    HeapBuffer file; // the file read last
    HeapBuffer room; // the text of a UTF-16 paths.ini
};

PlatformAnswer EnvironmentVariable(void*, const char16_t* name, PlayerText& value) {
    wchar_t* text = reinterpret_cast<wchar_t*>(value.text);
    // A variable set to an empty value also returns length 0, and success need not reset the last
    // error: a stale ERROR_ENVVAR_NOT_FOUND would make it look unset.
    SetLastError(ERROR_SUCCESS);
    const DWORD length = GetEnvironmentVariableW(WideOf(name), text, PlayerPathCapacity);
    if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
        value.Clear();
        return PlatformAnswer::None;
    }
    // When the buffer is too small the call returns the size needed, NUL included; on success, the
    // length without it. With a capacity of 260, 259 characters return 259 and fit, 260 return
    // 261.
    if (length >= PlayerPathCapacity) {
        value.Clear();
        return PlatformAnswer::TooLong;
    }
    value.length = length;
    value.text[length] = u'\0';
    return PlatformAnswer::Done;
}

PlatformAnswer ShellFolder(void*, std::int32_t csidl, PlayerText& folder) {
    folder.Clear();
    wchar_t path[MAX_PATH];
    static_assert(MAX_PATH == PlayerPathCapacity);
    // The range check keeps flag bits from the shell: 0x801A would carry CSIDL_FLAG_CREATE and
    // make the folder. S_FALSE, a valid folder that does not exist, counts as None too.
    if (csidl < 0 || csidl > MaxPlainCsidl ||
        SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK) {
        return PlatformAnswer::None;
    }
    return folder.Set(Utf16Of(path)) ? PlatformAnswer::Done : PlatformAnswer::TooLong;
}

PlatformAnswer DecodeAnsi(void*, std::string_view bytes, PlayerText& text) {
    text.Clear();
    // MultiByteToWideChar fails on a size of 0, which would turn empty text into None.
    if (bytes.empty()) {
        return PlatformAnswer::Done;
    }
    // Bytes that are no character of the code page fail rather than turn into a stand-in.
    const int size = static_cast<int>(bytes.size());
    // This first call only measures, so the length is checked before anything is written to the
    // fixed buffer.
    const int length =
        MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
    if (length <= 0) {
        return PlatformAnswer::None;
    }
    if (static_cast<std::size_t>(length) > PlayerPathMaxLength) {
        return PlatformAnswer::TooLong;
    }
    MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), size,
                        reinterpret_cast<wchar_t*>(text.text), length);
    text.length = static_cast<std::size_t>(length);
    text.text[text.length] = u'\0';
    return PlatformAnswer::Done;
}

// The bytes returned are a view into the context's file buffer, so the next read overwrites or
// frees them.
FileBytes ReadSettingsFile(void* context, const char16_t* path) {
    HeapBuffer& file = static_cast<Win32Platform*>(context)->file;
    FileBytes bytes;
    const DWORD error = ReadWholeFile(WideOf(path), file);
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
        bytes.state = FileState::Missing;
    } else if (error != ERROR_SUCCESS) {
        bytes.state = FileState::Unreadable;
        bytes.error = error;
    } else {
        bytes.state = FileState::Read;
        bytes.bytes = file.view();
    }
    return bytes;
}

char* Room(void* context, std::size_t size) {
    HeapBuffer& room = static_cast<Win32Platform*>(context)->room;
    return room.Reserve(size) ? room.data() : nullptr;
}

} // namespace

HeapBuffer::~HeapBuffer() {
    if (data_ != nullptr) {
        HeapFree(GetProcessHeap(), 0, data_);
    }
}

bool HeapBuffer::Reserve(std::size_t capacity) {
    if (capacity <= capacity_) {
        return true;
    }
    // HeapReAlloc needs an existing block, hence HeapAlloc for the first. If growing fails, the
    // old block stays valid and owned, so the fields change only after the check.
    void* grown = data_ == nullptr ? HeapAlloc(GetProcessHeap(), 0, capacity)
                                   : HeapReAlloc(GetProcessHeap(), 0, data_, capacity);
    if (grown == nullptr) {
        return false;
    }
    data_ = static_cast<char*>(grown);
    capacity_ = capacity;
    return true;
}

void HeapBuffer::Swap(HeapBuffer& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
}

DWORD ReadWholeFile(const wchar_t* path, HeapBuffer& text) {
    // Emptied first, so that a failed read leaves no text of an earlier file.
    text.resize(0);
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return GetLastError();
    }
    DWORD error = ERROR_SUCCESS;
    LARGE_INTEGER size = {};
    DWORD got = 0;
    // The extra byte reserved gives even an empty file a block, since Reserve(0) on a new buffer
    // would leave data() null.
    if (!GetFileSizeEx(file, &size)) {
        error = GetLastError();
    } else if (size.QuadPart > MAXDWORD / 2) {
        error = ERROR_FILE_TOO_LARGE;
    } else if (!text.Reserve(static_cast<std::size_t>(size.QuadPart) + 1)) {
        error = ERROR_NOT_ENOUGH_MEMORY;
    } else if (!ReadFile(file, text.data(), static_cast<DWORD>(size.QuadPart), &got, nullptr)) {
        error = GetLastError();
    } else {
        // The count actually read, which is smaller than the measured size if the file shrank in
        // between.
        text.resize(got);
    }
    CloseHandle(file);
    return error;
}

SettingsResult ResolvePlayerSettingsWin32(const wchar_t* playerFolder, PlayerSettings& out) {
    Win32Platform state;
    PlayerPlatform platform;
    platform.context = &state;
    platform.environmentVariable = EnvironmentVariable;
    platform.shellFolder = ShellFolder;
    platform.decodeAnsi = DecodeAnsi;
    platform.readFile = ReadSettingsFile;
    platform.room = Room;
    return ResolvePlayerSettings(Utf16Of(playerFolder), platform, out);
}

bool FileExistsWin32(void*, const char16_t* path) {
    const DWORD attributes = GetFileAttributesW(WideOf(path));
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}
