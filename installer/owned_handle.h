// The one owning handle of ini_helper.dll's Win32 code: a file, a search, a snapshot or a
// registry key, closed when its owner goes. Each kind says what its empty value is and how it
// is closed; every Create* result is checked where it is made (valid()).
#pragma once

#include <windows.h>

struct KernelHandle { // CreateFileW, CreateToolhelp32Snapshot
    using Type = HANDLE;
    static Type Empty() { return INVALID_HANDLE_VALUE; }
    static bool Valid(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static bool Close(HANDLE h) { return CloseHandle(h) != FALSE; }
};
struct FindHandle { // FindFirstFileW
    using Type = HANDLE;
    static Type Empty() { return INVALID_HANDLE_VALUE; }
    static bool Valid(HANDLE h) { return h != INVALID_HANDLE_VALUE; }
    static bool Close(HANDLE h) { return FindClose(h) != FALSE; }
};
struct RegistryKey { // RegOpenKeyExW, RegCreateKeyExW
    using Type = HKEY;
    static Type Empty() { return nullptr; }
    static bool Valid(HKEY h) { return h != nullptr; }
    static bool Close(HKEY h) { return RegCloseKey(h) == ERROR_SUCCESS; }
};

template <class Kind> class Owned {
public:
    using Type = typename Kind::Type;

    Owned() = default;
    explicit Owned(Type handle) : handle_(handle) {}
    ~Owned() { Close(); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;

    bool valid() const { return Kind::Valid(handle_); }
    Type get() const { return handle_; }
    // Where a function returns the handle through a pointer (RegOpenKeyExW).
    Type* Receive() {
        Close();
        return &handle_;
    }
    // Owns `handle` from now on, the one held before closed.
    void Reset(Type handle) {
        Close();
        handle_ = handle;
    }
    // Closes it now; false where closing failed (for a file written: its data may be lost).
    bool Close() {
        const bool closed = !Kind::Valid(handle_) || Kind::Close(handle_);
        handle_ = Kind::Empty();
        return closed;
    }

private:
    Type handle_ = Kind::Empty();
};

using OwnedFile = Owned<KernelHandle>;
using OwnedSearch = Owned<FindHandle>;
using OwnedKey = Owned<RegistryKey>;
