// LocatePlayerWin32 on its own, so that what does not call it does not import the registry
// functions of advapi32.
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
    // On the heap: a stack frame of more than a page needs the C runtime's stack probe, which
    // ini_helper.dll does not have.
    HeapBuffer uninstall;
    if (!uninstall.Reserve(MaxCommandLine * sizeof(wchar_t))) {
        out.record = PlayerRecord::None;
        out.folder.Clear();
        out.hasPlayer = false;
        return;
    }
    wchar_t* command = reinterpret_cast<wchar_t*>(uninstall.data());
    ReadString(HKEY_CURRENT_USER, WideOf(WinampKeyPath.data()), nullptr, folder, MAX_PATH);
    ReadString(HKEY_LOCAL_MACHINE, WideOf(WinampUninstallKeyPath.data()),
               WideOf(UninstallStringName.data()), command, MaxCommandLine);
    LocatePlayer(Utf16Of(folder), Utf16Of(command), FileExistsWin32, nullptr, out);
}
