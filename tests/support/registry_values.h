// Registry values for the Windows tests that set, read and put back what a player's installer
// records.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>

// The value, or nothing when it or its key is missing.
inline std::optional<std::wstring> RegString(HKEY root, const wchar_t* key, const wchar_t* name) {
    wchar_t value[2048];
    DWORD size = sizeof value;
    if (RegGetValueW(root, key, name, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return std::wstring(value);
}

// Sets the value (its key made where missing), or deletes it for nothing.
inline void SetRegString(HKEY root, const wchar_t* key, const wchar_t* name,
                         const std::optional<std::wstring>& value) {
    if (!value) {
        RegDeleteKeyValueW(root, key, name);
        return;
    }
    ASSERT_EQ(RegSetKeyValueW(root, key, name, REG_SZ, value->c_str(),
                              static_cast<DWORD>((value->size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
}

// The records Winamp's installer writes for the player's folder: the default value of
// HKCU\Software\Winamp, and UninstallString ("<folder>\UninstWA.exe" in quotes) under
// HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Winamp. Set or removed by a test,
// and put back as they were when it goes.
class PlayerRecords {
public:
    PlayerRecords()
        : key_(RegString(HKEY_CURRENT_USER, Key, nullptr)),
          uninstall_(RegString(HKEY_LOCAL_MACHINE, UninstallKey, UninstallValue)) {}
    ~PlayerRecords() {
        SetRegString(HKEY_CURRENT_USER, Key, nullptr, key_);
        SetRegString(HKEY_LOCAL_MACHINE, UninstallKey, UninstallValue, uninstall_);
    }
    PlayerRecords(const PlayerRecords&) = delete;
    PlayerRecords& operator=(const PlayerRecords&) = delete;

    void Set(const std::wstring& folder) {
        SetRegString(HKEY_CURRENT_USER, Key, nullptr, folder);
        SetRegString(HKEY_LOCAL_MACHINE, UninstallKey, UninstallValue,
                     L"\"" + folder + L"\\UninstWA.exe\"");
    }
    void Remove() {
        SetRegString(HKEY_CURRENT_USER, Key, nullptr, std::nullopt);
        SetRegString(HKEY_LOCAL_MACHINE, UninstallKey, UninstallValue, std::nullopt);
    }

private:
    static constexpr wchar_t Key[] = L"Software\\Winamp";
    static constexpr wchar_t UninstallKey[] =
        L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Winamp";
    static constexpr wchar_t UninstallValue[] = L"UninstallString";
    std::optional<std::wstring> key_, uninstall_;
};
