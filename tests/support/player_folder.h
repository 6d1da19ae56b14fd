// A player's folder laid out as Winamp leaves it, for the Windows tests that look into one: the
// player's program (a stand-in), its Plugins folder with another visualization plug-in, and its
// settings where Winamp 5's installer puts them on a fresh install (per user: paths.ini with
// inidir={26}\Winamp, Winamp.ini in the user's Application Data) or where an older install
// keeps them (Winamp.ini beside Winamp.exe); or a row of the layouts' table (player_layouts.h)
// laid out on this system.
#pragma once

#include "player_layouts.h"
#include "test_files.h"

#include <windows.h>

#include <shlobj.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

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
// Plugins with vis_milk2.dll (a few bytes), and Winamp.ini holding [Winamp] with utf8=1, as the
// player writes it, then `values` (lines with their CRLF), at `place`. paths.ini too, for the
// per-user place. False when a file could not be made.
inline bool MakePlayer(const fs::path& folder, SettingsPlace place, const std::string& values,
                       const fs::path& program, Player& made) {
    made.folder = folder;
    made.visFolder = folder / L"Plugins";
    made.winampIni =
        (place == SettingsPlace::PerUser ? PerUserSettingsFolder() : folder) / L"Winamp.ini";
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

// The shell folder of CSIDL number `csidl`, as the player's {N} names it.
inline fs::path ShellFolder(int csidl) {
    wchar_t path[MAX_PATH] = L"";
    return SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path) == S_OK
               ? fs::path(path)
               : fs::path();
}

// A row of the layouts' table laid out on this system, under `root` (a folder of the test's
// own): the player's folder <root>\Мой Winamp with `program` as Winamp.exe, <base> beside it,
// this user's Application Data and desktop; paths.ini and the settings file where the row has
// them, `plugin` copied to the row's plug-in where the row has it there, and the row's variable
// set in this process's environment, which the programs it starts inherit. A paths.ini of bytes
// is written in the ANSI code page, as the player reads it: `root` must be text there (as a
// user's paths.ini holds only such text), while the player's own folder need not. Everything
// it made goes with it, also outside `root` (a settings folder in Application Data, on the
// desktop, at the drive's root); a file of the row's that is there already is left as it is,
// and a failure.
class LaidOutLayout {
public:
    LaidOutLayout(const layouts::Layout& row, const fs::path& root, const fs::path& program,
                  const fs::path& plugin) {
        const fs::path player = root / L"Мой Winamp";
        places_ = {testfiles::Utf8(player), testfiles::Utf8(player.root_path()),
                   testfiles::Utf8(ShellFolder(CSIDL_APPDATA)),
                   testfiles::Utf8(ShellFolder(CSIDL_DESKTOP)),
                   testfiles::Utf8(root / L"base with spaces")};
        std::error_code error;
        fs::create_directories(player, error);
        ok_ = !error && CopyFileW(program.c_str(), (player / L"Winamp.exe").c_str(), FALSE);
        if (row.pathsIni != nullptr) {
            const std::string text = layouts::Fill(row.pathsIni, places_);
            Write(Path("<player>\\paths.ini"),
                  row.pathsIniStored == layouts::Stored::Bytes
                      ? Ansi(text)
                      : layouts::StoredBytes(text, row.pathsIniStored));
        }
        if (row.settings != nullptr) {
            Write(Path(row.winampIni), layouts::Fill(row.settings, places_));
        }
        if (row.pluginThere) {
            const fs::path to = Path(row.plugin);
            Made(to);
            fs::create_directories(to.parent_path(), error);
            ok_ = ok_ && !error && CopyFileW(plugin.c_str(), to.c_str(), FALSE);
        }
        if (row.variable != nullptr) {
            const std::wstring variable = Wide(layouts::Fill(row.variable, places_));
            variable_ = variable.substr(0, variable.find(L'='));
            ok_ = ok_ && SetEnvironmentVariableW(variable_.c_str(),
                                                 variable.substr(variable_.size() + 1).c_str());
        }
    }
    ~LaidOutLayout() {
        if (!variable_.empty()) {
            SetEnvironmentVariableW(variable_.c_str(), nullptr);
        }
        std::error_code ignored;
        for (auto made = made_.rbegin(); made != made_.rend(); ++made) {
            fs::remove_all(*made, ignored);
        }
    }
    LaidOutLayout(const LaidOutLayout&) = delete;
    LaidOutLayout& operator=(const LaidOutLayout&) = delete;

    // Whether every file was made.
    bool ok() const { return ok_; }
    const layouts::Places& places() const { return places_; }
    // A path of the row's, its places filled in for this system.
    fs::path Path(const char* withPlaces) const {
        return fs::path(Wide(layouts::Fill(withPlaces, places_)));
    }
    std::string Utf8(const char* withPlaces) const { return layouts::Fill(withPlaces, places_); }

private:
    static std::wstring Wide(const std::string& utf8) {
        const std::u16string text = layouts::Utf16(utf8);
        return std::wstring(text.begin(), text.end());
    }
    // UTF-8 in the ANSI code page; a character that it lacks fails the layout. Where that code
    // page is UTF-8 itself, Windows takes neither the best-fit flag nor the lossy answer.
    std::string Ansi(const std::string& utf8) {
        const std::wstring wide = Wide(utf8);
        const bool utf8CodePage = GetACP() == CP_UTF8;
        BOOL lossy = FALSE;
        std::string bytes(4 * wide.size() + 1, '\0');
        const int length = WideCharToMultiByte(
            CP_ACP, utf8CodePage ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS, wide.data(),
            static_cast<int>(wide.size()), bytes.data(), static_cast<int>(bytes.size()), nullptr,
            utf8CodePage ? nullptr : &lossy);
        ok_ = ok_ && !lossy && (length > 0 || wide.empty());
        bytes.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
        return bytes;
    }
    // Notes the highest folder of `path` that is not there yet (or the file itself), to remove.
    void Made(const fs::path& path) {
        fs::path highest = path;
        for (fs::path p = path.parent_path(); !p.empty() && !fs::exists(p) && p != p.parent_path();
             p = p.parent_path()) {
            highest = p;
        }
        if (fs::exists(path)) {
            ok_ = false; // not ours: left alone
            return;
        }
        made_.push_back(highest);
    }
    void Write(const fs::path& path, const std::string& bytes) {
        Made(path);
        ok_ = ok_ && testfiles::WriteFileBytes(path, bytes);
    }

    layouts::Places places_;
    std::vector<fs::path> made_;
    std::wstring variable_;
    bool ok_ = true;
};

} // namespace testplayer
