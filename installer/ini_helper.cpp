// ini_helper.dll: the installer's and the uninstaller's one way of writing winamp.ini, called
// through NSIS's System plug-in. The edit itself is winamp_ini's; this unit reads the file,
// writes the result beside it and puts it in place with one rename, so that the player never
// finds a half-written file, and an edit that changes nothing writes nothing. Like the plug-in,
// it links no C runtime: memory comes from the process heap.
#include "winamp_ini.h"

#include <windows.h>

namespace {

// Beside the file, so that the rename stays on one volume.
constexpr wchar_t TempSuffix[] = L".quorvantis-new";
constexpr std::size_t TempSuffixLength = sizeof TempSuffix / sizeof TempSuffix[0] - 1;

// A block of the process heap, freed with its owner.
class HeapBuffer {
public:
    HeapBuffer() = default;
    ~HeapBuffer() {
        if (data_ != nullptr) {
            HeapFree(GetProcessHeap(), 0, data_);
        }
    }
    HeapBuffer(const HeapBuffer&) = delete;
    HeapBuffer& operator=(const HeapBuffer&) = delete;

    // Keeps the first size() bytes; false when the heap has no room.
    bool Reserve(std::size_t capacity) {
        if (capacity <= capacity_) {
            return true;
        }
        void* grown = data_ == nullptr ? HeapAlloc(GetProcessHeap(), 0, capacity)
                                       : HeapReAlloc(GetProcessHeap(), 0, data_, capacity);
        if (grown == nullptr) {
            return false;
        }
        data_ = static_cast<char*>(grown);
        capacity_ = capacity;
        return true;
    }
    char* data() { return data_; }
    std::size_t size() const { return size_; }
    void resize(std::size_t size) { size_ = size; } // within the capacity reserved
    std::string_view view() const { return {data_, size_}; }

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// The editor's output, gathered in memory; `failed` once the heap ran out.
struct Output {
    HeapBuffer bytes;
    bool failed = false;
};

void Append(void* context, std::string_view piece) {
    Output& out = *static_cast<Output*>(context);
    const std::size_t size = out.bytes.size();
    if (out.failed ||
        !out.bytes.Reserve(size + piece.size() > 2 * size ? size + piece.size() : 2 * size)) {
        out.failed = true;
        return;
    }
    for (std::size_t i = 0; i < piece.size(); ++i) {
        out.bytes.data()[size + i] = piece[i];
    }
    out.bytes.resize(size + piece.size());
}

// UTF-16 from the installer in the file's ANSI code page. Fails when a character has no exact
// byte form there: a best-fit stand-in would write another value than the one asked for.
DWORD ToAnsi(const wchar_t* text, HeapBuffer& out) {
    BOOL lossy = FALSE;
    const int size =
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text, -1, nullptr, 0, nullptr, &lossy);
    if (size <= 0 || lossy) {
        return ERROR_NO_UNICODE_TRANSLATION;
    }
    if (!out.Reserve(static_cast<std::size_t>(size))) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text, -1, out.data(), size, nullptr, nullptr);
    out.resize(static_cast<std::size_t>(size) - 1); // without the terminating zero
    return ERROR_SUCCESS;
}

// The whole file; no bytes for a file that is not there.
DWORD ReadWholeFile(const wchar_t* path, HeapBuffer& text) {
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : error;
    }
    DWORD error = ERROR_SUCCESS;
    LARGE_INTEGER size = {};
    DWORD got = 0;
    if (!GetFileSizeEx(file, &size)) {
        error = GetLastError();
    } else if (size.QuadPart > MAXDWORD / 2) {
        error = ERROR_FILE_TOO_LARGE;
    } else if (!text.Reserve(static_cast<std::size_t>(size.QuadPart) + 1)) {
        error = ERROR_NOT_ENOUGH_MEMORY;
    } else if (!ReadFile(file, text.data(), static_cast<DWORD>(size.QuadPart), &got, nullptr)) {
        error = GetLastError();
    } else {
        text.resize(got);
    }
    CloseHandle(file);
    return error;
}

DWORD WriteAndReplace(const wchar_t* path, std::string_view text) {
    std::size_t length = 0;
    while (path[length] != L'\0') {
        ++length;
    }
    HeapBuffer tempBytes;
    if (!tempBytes.Reserve((length + TempSuffixLength + 1) * sizeof(wchar_t))) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    wchar_t* temp = reinterpret_cast<wchar_t*>(tempBytes.data());
    for (std::size_t i = 0; i < length; ++i) {
        temp[i] = path[i];
    }
    for (std::size_t i = 0; i <= TempSuffixLength; ++i) {
        temp[length + i] = TempSuffix[i];
    }

    HANDLE file =
        CreateFileW(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return GetLastError();
    }
    DWORD error = ERROR_SUCCESS;
    DWORD written = 0;
    if (!WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
        written != text.size() || !FlushFileBuffers(file)) {
        error = GetLastError();
    }
    CloseHandle(file);
    if (error == ERROR_SUCCESS &&
        !MoveFileExW(temp, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = GetLastError();
    }
    if (error != ERROR_SUCCESS) {
        DeleteFileW(temp);
    }
    return error;
}

} // namespace

// Applies `edits` (one per line: "key=value" sets, "key" removes; see winamp_ini.h) to the first
// section `section` of the file at `path`, creating the file if it is missing and a value is set.
// Returns 0, or the Win32 error code of what failed (ERROR_UNSUPPORTED_TYPE for a UTF-16 file,
// ERROR_NO_UNICODE_TRANSLATION for text the ANSI code page cannot hold, ERROR_INVALID_PARAMETER
// for more edits than the editor takes). cdecl: NSIS calls it with the "?c" option.
extern "C" __declspec(dllexport) DWORD
    EditIni(const wchar_t* path, const wchar_t* section, const wchar_t* edits) {
    HeapBuffer sectionBytes, editBytes, text;
    if (const DWORD error = ToAnsi(section, sectionBytes); error != ERROR_SUCCESS) {
        return error;
    }
    if (const DWORD error = ToAnsi(edits, editBytes); error != ERROR_SUCCESS) {
        return error;
    }
    IniEdit parsed[MaxIniEdits];
    std::size_t count = 0;
    if (!ParseIniEdits(editBytes.view(), parsed, count)) {
        return ERROR_INVALID_PARAMETER;
    }
    if (const DWORD error = ReadWholeFile(path, text); error != ERROR_SUCCESS) {
        return error;
    }
    Output edited;
    if (!EditIniSection(text.view(), sectionBytes.view(), parsed, count, Append, &edited)) {
        return ERROR_UNSUPPORTED_TYPE;
    }
    if (edited.failed) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    if (SameBytes(edited.bytes.view(), text.view())) {
        return ERROR_SUCCESS; // also: only removals from a file that is not there
    }
    return WriteAndReplace(path, edited.bytes.view());
}
