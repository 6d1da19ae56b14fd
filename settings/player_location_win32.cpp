// LocatePlayerWin32 on its own, so that what does not call it (ini_helper.dll, which gets the
// two values from the installer) does not import the registry functions of advapi32.
#include "settings_win32.h"

namespace {

// A command line may hold arguments after the program's path.
constexpr DWORD MaxCommandLine = 2048;

// The value as text (a REG_EXPAND_SZ one expanded: RRF_RT_REG_SZ takes both); empty when it is
// missing or longer than `count`.
void ReadString(HKEY root, const wchar_t* key, const wchar_t* name, wchar_t* value, DWORD count) {
    DWORD size = count * sizeof(wchar_t);
    if (RegGetValueW(root, key, name, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS) {
        value[0] = L'\0';
    }
}

} // namespace

void LocatePlayerWin32(PlayerLocation& out) {
    wchar_t folder[MAX_PATH];
    wchar_t uninstall[MaxCommandLine];
    ReadString(HKEY_CURRENT_USER, WideOf(WinampKeyPath.data()), nullptr, folder, MAX_PATH);
    ReadString(HKEY_LOCAL_MACHINE, WideOf(WinampUninstallKeyPath.data()),
               WideOf(UninstallStringName.data()), uninstall, MaxCommandLine);
    LocatePlayer(Utf16Of(folder), Utf16Of(uninstall), FileExistsWin32, nullptr, out);
}
