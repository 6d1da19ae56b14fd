// Where a Winamp player keeps its settings and where it looks for vis plug-ins, found as the
// player itself finds them when it starts; and its visualization settings, read as it reads
// them. Portable: what only the platform knows (files, environment variables, the shell's
// folders, the ANSI code page) comes through callbacks (the Win32 ones are settings_win32.h).
// Like the profile reader it links no runtime: no allocation, no exception, no C library call;
// every text is UTF-16 in a fixed buffer the caller owns.
//
// How the player finds them:
// 1. Its own folder (given, a full path: C:\... or \\server\share\...).
// 2. paths.ini in that folder, [Winamp] inidir= (the settings folder) and inifile= (the settings
//    file), names matched without regard to case. Both may hold %NAME% (an environment
//    variable) and {N} (the shell folder of CSIDL number N, decimal: {26} is the user's
//    Application Data), expanded once, left to right; a '%' or '{' that opens no such name
//    stays as it is. A relative inidir is taken from the player's folder; inifile is a file
//    name or a path, a relative one taken in the settings folder. Without paths.ini (or
//    without inidir, or with an empty one) the settings folder is the player's folder, and the
//    file is winamp.ini in the settings folder. paths.ini is read in the ANSI code page (UTF-8
//    after a UTF-8 byte order mark). The player's command line options /INIDIR= and /CONFIG=
//    override all this; no installer or tool sees them, so they are not taken into account.
// 3. winamp.ini, [Winamp]: VISDir= names the vis folder, used as it stands (no variables); a
//    relative VISDir is taken from the player's folder (the player's working folder when it
//    starts), and an empty or missing one gives <player folder>\Plugins. visplugin_name= (the
//    chosen plug-in's file, relative to the vis folder), visplugin_num= (its module, default
//    0), visplugin_autoexec= (default 0), disvis= (default 1) and visplugin_priority= (the
//    plug-in thread's priority, 0 idle to 4 highest, default 2) are read too, each with
//    whether the file gives it. Text values are UTF-8 where the file says utf8= with a number
//    other than 0 (the player writes utf8=1) or starts with a UTF-8 byte order mark, else in
//    the ANSI code page; numbers are read as GetPrivateProfileIntW reads them. A missing
//    winamp.ini is no error: the player starts with the defaults and writes one when it exits.
//
// Paths come out full and in their plain form: '/' made '\', "." and ".." segments resolved and
// doubled separators dropped, as Windows resolves a path it opens, with no separator at the
// end; a root-relative path (\x) takes the drive of the folder it is taken from, and a
// drive-relative one (D:x) that folder when it is on that drive, else the drive's root.
//
// Every path has at most PlayerPathMaxLength characters: the Win32 file functions take no more
// without the \\?\ prefix, which the player does not use. A longer one is a result of its own.
#pragma once

#include "profile_text.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// MAX_PATH, the terminating NUL included.
constexpr std::size_t PlayerPathCapacity = 260;
constexpr std::size_t PlayerPathMaxLength = PlayerPathCapacity - 1;

// A UTF-16 text of at most PlayerPathMaxLength characters, NUL-terminated, in its own buffer.
struct PlayerText {
    char16_t text[PlayerPathCapacity];
    std::size_t length;

    void Clear() {
        text[0] = u'\0';
        length = 0;
    }
    // false (and the text unchanged) where it does not fit.
    bool Append(std::u16string_view more);
    bool Set(std::u16string_view to) {
        Clear();
        return Append(to);
    }
    std::u16string_view View() const { return {text, length}; }
};

// What a callback gives.
enum class PlatformAnswer : std::uint8_t {
    Done,
    None,    // not set, no such folder, or (decoding) bytes that are no text in the code page
    TooLong, // longer than PlayerPathMaxLength characters
};

enum class FileState : std::uint8_t { Read, Missing, Unreadable };

struct FileBytes {
    FileState state = FileState::Missing;
    std::string_view bytes;  // Read: the whole file
    std::uint32_t error = 0; // Unreadable: the platform's error code, for the description
};

// The platform's part. Each callback gets `context` first.
struct PlayerPlatform {
    void* context = nullptr;
    // The value of the environment variable `name` (NUL-terminated).
    PlatformAnswer (*environmentVariable)(void* context, const char16_t* name,
                                          PlayerText& value) = nullptr;
    // The shell folder of CSIDL number `csidl`, as SHGetFolderPathW gives it.
    PlatformAnswer (*shellFolder)(void* context, std::uint32_t csidl, PlayerText& folder) = nullptr;
    // Bytes in the system's ANSI code page as UTF-16.
    PlatformAnswer (*decodeAnsi)(void* context, std::string_view bytes, PlayerText& text) = nullptr;
    // The whole file at `path` (a full path, NUL-terminated); the bytes stay valid until the
    // next call of readFile or the end of ResolvePlayerSettings, whichever comes first.
    FileBytes (*readFile)(void* context, const char16_t* path) = nullptr;
};

// Results: stable codes (the installer receives them as numbers).
enum class SettingsResult : std::uint8_t {
    Ok = 0,
    BadPlayerFolder = 1,     // the player's folder is not a full path
    PathsIniUnreadable = 2,  // paths.ini is there but cannot be read
    PathsIniUtf16 = 3,       // paths.ini is UTF-16 text
    UnknownVariable = 4,     // %NAME% in paths.ini names no environment variable that is set
    UnknownFolder = 5,       // {N} in paths.ini names no folder on this system
    PathTooLong = 6,         // a path or value longer than PlayerPathMaxLength characters
    WinampIniUnreadable = 7, // winamp.ini is there but cannot be read
    WinampIniUtf16 = 8,      // winamp.ini is UTF-16 text
    NotUtf8 = 9,             // a text value of a UTF-8 winamp.ini that is not UTF-8
    NotAnsi = 10,            // a text value that is no text in the ANSI code page
};

struct PlayerTextSetting {
    bool present; // the file gives a value (it may be empty)
    PlayerText value;
};

struct PlayerNumberSetting {
    bool present; // the file gives a value that is not empty
    std::int32_t value;
};

struct PlayerSettings {
    SettingsResult result;
    // What the result speaks of (Ok: winamp.ini): the file, the key in it (ASCII, empty where
    // none) and, for UnknownVariable and UnknownFolder, the variable's name or the number.
    PlayerText resultFile;
    std::string_view resultKey;
    PlayerText resultDetail;

    // Filled as far as the result allows: the folders and the file up to the first failure,
    // the values only when the result is Ok.
    PlayerText playerFolder;   // in its plain form
    bool pathsIniRead;         // paths.ini was there (and read: its [Winamp] applied)
    PlayerText settingsFolder; // where winamp.ini is unless inifile names another folder
    PlayerText winampIni;      // the file the player reads its settings from
    bool winampIniRead;        // winamp.ini was there; false: the defaults below
    bool utf8;                 // its text values are UTF-8
    PlayerTextSetting visDir;  // as the file gives it, decoded
    PlayerText visFolder;      // where the player lists vis plug-ins
    PlayerTextSetting visPluginName;
    PlayerNumberSetting visPluginNum;
    PlayerNumberSetting visPluginAutoexec;
    PlayerNumberSetting disVis;
    PlayerNumberSetting visPluginPriority;
};

// The defaults of the values the player reads.
constexpr std::int32_t DefaultVisPluginNum = 0;
constexpr std::int32_t DefaultVisPluginAutoexec = 0;
constexpr std::int32_t DefaultDisVis = 1;
constexpr std::int32_t DefaultVisPluginPriority = 2; // normal

// Fills `out` for the player in `playerFolder` and returns out.result.
SettingsResult ResolvePlayerSettings(std::u16string_view playerFolder,
                                     const PlayerPlatform& platform, PlayerSettings& out);

// The languages of the texts users read: these descriptions, bandview's sentences.
enum class Language : std::uint8_t { English, Russian };

// One line that says what the result is and names its file, for example
// "C:\Winamp\paths.ini: inidir uses %WINAMP_HOME%, which is not set" (in Russian
// "C:\Winamp\paths.ini: inidir использует переменную %WINAMP_HOME%, которая не задана").
// Written NUL-terminated into `text`, cut to `capacity` - 1 characters; returns its length.
std::size_t DescribeSettingsResult(const PlayerSettings& settings, char16_t* text,
                                   std::size_t capacity, Language language = Language::English);

enum class PathResult : std::uint8_t { Done, NotFull, TooLong };

// `path` taken from the folder `base` as Windows takes it, in its plain form (see above).
// NotFull where neither is a full path (`base` is not used when `path` is one).
PathResult FullPlayerPath(std::u16string_view base, std::u16string_view path, PlayerText& out);
// Whether `path` is a full path: C:\... or \\server\share\....
bool IsFullPlayerPath(std::u16string_view path);
// `text` as UTF-8 into `out` of `capacity` bytes, NUL-terminated, cut before the first character
// that does not fit; an unpaired surrogate becomes U+FFFD. Returns the length. A UTF-16 unit
// takes at most 3 bytes (a pair, 4), so 3 * text.size() + 1 bytes hold any text.
std::size_t Utf8OfText(std::u16string_view text, char* out, std::size_t capacity);
// Whether Windows takes the file names `name` and `ascii` for one, where `ascii` is ASCII (a
// name of our own, such as Winamp.exe or the plug-in's): equal but for the case of ASCII
// letters. Windows folds other letters too, by a table of its own; a letter outside ASCII that
// it might fold onto an ASCII one (the dotless i) is taken as different here.
bool SameAsciiFileName(std::u16string_view name, std::u16string_view ascii);
// The folder a full path lies in, in its plain form; false for a root.
bool ParentOfPlayerPath(std::u16string_view path, PlayerText& out);
