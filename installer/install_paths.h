// The paths the installer is about to use, checked before it writes anything: the player's
// folder, the settings folder and file it found (settings/player_settings.h) and the vis folder
// with each file it puts there. Portable, and free of any runtime as the settings code is.
//
// Each must be a name Windows can give a file: no character that Windows forbids in names
// (ForbiddenCharacterIn, install_folder.h), no component that names a device (NUL, CON, PRN,
// AUX, COM0 to COM9, LPT0 to LPT9, CONIN$, CONOUT$; with any extension, as Windows takes them);
// and each file the installer puts in the vis folder a path of at most PlayerPathMaxLength
// characters, joined as the player joins VISDir and visplugin_name (PathCombine into a MAX_PATH
// buffer): a longer one the player cannot load, and Windows' file functions would not open.
// A value of the player's that holds a '"' would otherwise reach the files and the registry as
// part of another path; one that names a device would be written to the device.
#pragma once

#include "language.h"
#include "player_settings.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

enum class PathProblem : std::uint8_t {
    None,
    ForbiddenCharacter, // `character`
    Device,             // `device`
    TooLong,            // `file` in the vis folder
};

// Which path, and so which value of the player's gave it.
enum class PathRole : std::uint8_t {
    PlayerFolder,   // the folder the installer was given or found
    SettingsFolder, // inidir of paths.ini
    SettingsFile,   // inifile of paths.ini, or Winamp.ini in the settings folder
    VisFolder,      // VISDir of the settings file, or Plugins in the player's folder
};

struct PathCheck {
    PathProblem problem;
    PathRole role;
    char16_t character;
    std::u16string_view device; // a view of the path's component that names it
    std::u16string_view file;   // TooLong: the file's name
    std::size_t length;         // TooLong: the length the file's path would have
};

// Checks the paths of the player whose settings are `settings` (as found, the settings file
// perhaps unreadable), and the vis folder with each of the `count` names in `files`. Returns
// false at the first problem, which `out` describes (its views point into `settings` and
// `files`).
bool CheckInstallPaths(const PlayerSettings& settings, const std::u16string_view* files,
                       std::size_t count, PathCheck& out);

// One line that names the path, the value of the player's that gave it and its problem, and
// says what to change. Written NUL-terminated into `text`, cut to `capacity` - 1 characters;
// returns its length.
std::size_t DescribePathCheck(const PlayerSettings& settings, const PathCheck& check,
                              char16_t* text, std::size_t capacity, Language language);

// The first component of `path` that names a device (its text as written: "nul.txt"); empty
// where none does.
std::u16string_view DeviceNameIn(std::u16string_view path);

// The name a file is written under beside its own before one rename puts it in place:
// "<name>.quorvantis-XXXXXXXX.new", with 8 lowercase hex digits of `number`. Whatever a killed
// run left under such a name, the next run that writes the file finds and removes. Written
// NUL-terminated into `out`, which holds `name`'s length + TemporaryNameExtra + 1 characters.
constexpr std::size_t TemporaryNameExtra = 24;
void TemporaryNameFor(std::u16string_view name, std::uint32_t number, char16_t* out);

// Whether `candidate` is a temporary name for `name`, the case of its letters aside.
bool IsTemporaryNameFor(std::u16string_view name, std::u16string_view candidate);
