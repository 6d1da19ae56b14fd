// Where the player lives, from what its own installer records: the folder as the default value
// of HKCU\Software\Winamp, and the uninstaller's command line as UninstallString under
// HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Winamp ("<folder>\UninstWA.exe" in
// quotes). Portable: the caller reads the two values (settings_win32.h does) and says which
// files exist.
#pragma once

#include "player_settings.h"

#include <cstdint>
#include <string_view>

// The player's program, in its folder.
constexpr std::u16string_view PlayerProgramName = u"Winamp.exe";

// The records, as the player's installer writes them (each NUL-terminated, for the registry's
// functions): the default value of WinampKeyPath under HKEY_CURRENT_USER, and UninstallStringName
// of WinampUninstallKeyPath under HKEY_LOCAL_MACHINE.
constexpr std::u16string_view WinampKeyPath = u"Software\\Winamp";
constexpr std::u16string_view WinampUninstallKeyPath =
    u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Winamp";
constexpr std::u16string_view UninstallStringName = u"UninstallString";

// Stable codes (the installer receives them as numbers).
enum class PlayerRecord : std::uint8_t {
    None = 0,            // no record names a folder
    WinampKey = 1,       // HKCU\Software\Winamp
    UninstallString = 2, // the folder of the program UninstallString runs
};

struct PlayerLocation {
    PlayerRecord record;
    PlayerText folder; // a full path in its plain form; empty for None
    bool hasPlayer;    // Winamp.exe is in it; false: the record is stale
};

// The records in their order, HKCU\Software\Winamp first ("" for a record that is missing):
// the first whose folder holds Winamp.exe; where none does, the first that names a full path
// (hasPlayer false, for the caller to refuse); else None.
void LocatePlayer(std::u16string_view winampKey, std::u16string_view uninstallString,
                  FileExists exists, void* context, PlayerLocation& out);

// The program a command line runs, as Windows parses one: the path in quotes when it starts
// with a quote; else the longest part from its start that ends in ".exe" before a blank or the
// end and names an existing file ("C:\p\UninstWA.exe /LOG=C:\logs\u.log" runs
// C:\p\UninstWA.exe). False when there is none, or it is no full path.
bool ProgramOfCommandLine(std::u16string_view commandLine, FileExists exists, void* context,
                          PlayerText& program);
