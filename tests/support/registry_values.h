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
