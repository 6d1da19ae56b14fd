// A player's folder laid out as Winamp leaves it, for the Windows tests that look into one: the
// player's program (a stand-in), its Plugins folder with another visualization plug-in, and its
// settings where Winamp 5's installer puts them on a fresh install (per user: paths.ini with
// inidir={26}\Winamp, winamp.ini in the user's Application Data) or where an older install
// keeps them (winamp.ini beside Winamp.exe).
#pragma once

#include "test_files.h"

#include <windows.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace testplayer {

namespace fs = std::filesystem;

enum class SettingsPlace { PerUser, BesideThePlayer };

// The per-user settings folder that inidir={26}\Winamp names: Winamp in the user's Application
// Data, which Wine gives every program as %APPDATA%.
inline fs::path PerUserSettingsFolder() {
    wchar_t appData[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"APPDATA", appData, MAX_PATH);
    return length > 0 && length < MAX_PATH ? fs::path(appData) / L"Winamp" : fs::path();
}

// What a test made: the player's folder, its winamp.ini and its vis folder (Plugins).
struct Player {
    fs::path folder;
    fs::path winampIni;
    fs::path visFolder;
};

// Makes the player's folder at `folder` (its parents too): `program` copied as Winamp.exe,
// Plugins with vis_milk2.dll (a few bytes), and winamp.ini holding [Winamp] with utf8=1, as the
// player writes it, then `values` (lines with their CRLF), at `place`. paths.ini too, for the
// per-user place. False when a file could not be made.
inline bool MakePlayer(const fs::path& folder, SettingsPlace place, const std::string& values,
                       const fs::path& program, Player& made) {
    made.folder = folder;
    made.visFolder = folder / L"Plugins";
    made.winampIni =
        (place == SettingsPlace::PerUser ? PerUserSettingsFolder() : folder) / L"winamp.ini";
    std::error_code error;
    fs::create_directories(made.visFolder, error);
    fs::copy_file(program, folder / L"Winamp.exe", fs::copy_options::overwrite_existing, error);
    return !error &&
           testfiles::WriteFileBytes(made.visFolder / L"vis_milk2.dll",
                                     "MZ another visualization plug-in") &&
           (place != SettingsPlace::PerUser ||
            testfiles::WriteFileBytes(folder / L"paths.ini",
                                      "[Winamp]\r\ninidir={26}\\Winamp\r\n")) &&
           testfiles::WriteFileBytes(made.winampIni, "[Winamp]\r\nutf8=1\r\n" + values);
}

} // namespace testplayer
