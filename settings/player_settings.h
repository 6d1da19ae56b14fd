// Where a Winamp player keeps its settings and where it looks for vis plug-ins, found as Winamp
// 5.x itself finds them when it starts; and its visualization settings, read as it reads them.
// Portable: what only the platform knows (files, environment variables, the shell's folders,
// the ANSI code page, memory) comes through callbacks (the Win32 ones are settings_win32.h).
// Like the profile reader it links no runtime: no allocation, no exception, no C library call;
// every text is UTF-16 in a fixed buffer the caller owns.
//
// How the player finds them:
// 1. Its own folder (given, a full path: C:\... or \\server\share\...). Before anything else the
//    player sets two environment variables of its own: WINAMP_PROGRAM_DIR, that folder (no
//    separator at its end), and WINAMP_ROOT_DIR, its root ("C:\", or "\\server\share").
// 2. paths.ini in that folder, [Winamp] inidir= (the settings folder) and inifile= (the settings
//    file), names matched without regard to case, read as GetPrivateProfileStringW reads them:
//    a UTF-16 file (with its byte order mark) as UTF-16, a file after a UTF-8 byte order mark
//    as UTF-8, any other in the ANSI code page. Each value is expanded by one scan, left to
//    right, that holds back plain text and writes it out when the next '%' or '{' outside a
//    %...% comes, and at the end:
//    - '%' starts a variable's name; the next '%' ends it and writes the variable's value (an
//      unset variable, or "%%", writes nothing). Names are matched without regard to case.
//    - '{' starts a number, '}' ends it and writes the shell folder of that CSIDL number ({26}
//      is the user's Application Data): the number is an optional '-' and the digits after it
//      (none gives 0, the desktop; beyond 32 bits it stays at the largest), and a number that
//      names no folder writes nothing.
//    - A '}' with no '{' before it writes the desktop folder, and the plain text held back
//      before it is lost. Inside %...% a '{' is part of the name, and a '}' is copied into the
//      name and writes the desktop folder as well.
//    - A '%' or '{' still open at the end is dropped, and the text after it kept:
//      "C:\S\100%" gives C:\S\100, "{26\W" the relative 26\W.
//    An inidir that is longer than MAX_PATH (after expansion) is dropped, and so is an empty
//    one: the settings folder is then the player's own. inifile is a file name or a path, a
//    relative one taken in the settings folder; without it the file is Winamp.ini there.
//    The player's command line options /INIDIR= and /CONFIG= override all this; no installer or
//    tool sees them, so they are not taken into account.
// 3. That settings file, [Winamp]: VISDir= names the vis folder, used as it stands (no
//    variables), and an empty or missing one gives <player folder>\Plugins. visplugin_name= (the
//    chosen plug-in's file, taken in the vis folder), visplugin_num= (its module, default 0),
//    visplugin_autoexec= (default 0), disvis= (default 1) and visplugin_priority= (the plug-in
//    thread's priority, 0 idle to 4 highest, default 2) are read too, each with whether the
//    file gives it; num, autoexec and disvis are kept in one byte each, as the player keeps
//    them, so 256 reads as 0. Text values are UTF-8 unless the file says utf8=0 (a missing utf8
//    counts as 1; the player writes utf8=1), then in the ANSI code page; after a UTF-8 byte order
//    mark always UTF-8. Numbers are read as GetPrivateProfileIntW reads them. A missing settings
//    file is no error: the player starts with the defaults and writes one.
//
// A relative inidir or VISDir is used by the player as it stands: it is relative to the folder
// the player is started in, which only the running player knows. Such a path comes with its
// reason (PlayerPath::relative) and is given as the player finds it when started from its own
// folder, as a shortcut or Explorer starts it; DescribeSettingsNote says so in a sentence.
//
// Paths come out full and in their plain form: '/' made '\', "." and ".." segments resolved and
// doubled separators dropped, as Windows resolves a path it opens, with no separator at the
// end; a root-relative path (\x) takes the drive of the folder it is taken from, and a
// drive-relative one (D:x) that folder when it is on that drive, else the drive's root.
//
// Every path has at most PlayerPathMaxLength characters: the Win32 file functions take no more
// without the \\?\ prefix, which the player does not use. A longer one is a result of its own.
#pragma once

#include "language.h"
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

// Whether a file (not a folder) is at `path` (a full path, NUL-terminated).
using FileExists = bool (*)(void* context, const char16_t* path);

// The platform's part. Each callback gets `context` first.
struct PlayerPlatform {
    void* context = nullptr;
    // The value of the environment variable `name` (NUL-terminated).
    PlatformAnswer (*environmentVariable)(void* context, const char16_t* name,
                                          PlayerText& value) = nullptr;
    // The shell folder of CSIDL number `csidl`, as SHGetFolderPathW gives it.
    PlatformAnswer (*shellFolder)(void* context, std::int32_t csidl, PlayerText& folder) = nullptr;
    // Bytes in the system's ANSI code page as UTF-16.
    PlatformAnswer (*decodeAnsi)(void* context, std::string_view bytes, PlayerText& text) = nullptr;
    // The whole file at `path` (a full path, NUL-terminated); the bytes stay valid until the
    // next call of readFile or the end of ResolvePlayerSettings, whichever comes first.
    FileBytes (*readFile)(void* context, const char16_t* path) = nullptr;
    // Room for `size` bytes, valid until the end of ResolvePlayerSettings (the text of a UTF-16
    // paths.ini, as UTF-8); null when the system has none.
    char* (*room)(void* context, std::size_t size) = nullptr;
};

// Results: stable codes (the installer receives them as numbers). 3, 4 and 5 (a UTF-16
// paths.ini, an unset %NAME%, a {N} that names no folder) were failures once; the player reads
// all three, as the resolver now does, and the numbers are not used again.
enum class SettingsResult : std::uint8_t {
    Ok = 0,
    BadPlayerFolder = 1,     // the player's folder is not a full path
    PathsIniUnreadable = 2,  // paths.ini is there but cannot be read
    PathTooLong = 6,         // a path or value longer than PlayerPathMaxLength characters
    WinampIniUnreadable = 7, // the settings file is there but cannot be read
    WinampIniUtf16 = 8,      // the settings file is UTF-16 text
    NotUtf8 = 9,             // a text value of a UTF-8 settings file that is not UTF-8
    NotAnsi = 10,            // a text value that is no text in the ANSI code page
    NoMemory = 11,           // the system had no room for the text of a UTF-16 paths.ini
};

// How the player reads the text values of its settings file.
enum class TextEncoding : std::uint8_t {
    Utf8NoLine, // UTF-8: the file has no utf8 line, which the player takes for utf8=1
    Utf8Line,   // UTF-8: the file says utf8= with a number other than 0
    Utf8Mark,   // UTF-8: the file starts with a UTF-8 byte order mark
    Ansi,       // the ANSI code page: utf8=0
};

// A path the player uses.
struct PlayerPath {
    PlayerText path; // a full path in its plain form
    // The player's own value is a relative path, `given` (as the player has it): the player
    // takes it from the folder it is started in. `path` is where it leads when the player is
    // started from its own folder, as a shortcut or Explorer starts it.
    bool relative;
    PlayerText given;
};

struct PlayerTextSetting {
    bool present; // the file gives a value (it may be empty)
    PlayerText value;
};

// A number the player keeps in one byte.
struct PlayerByteSetting {
    bool present;       // the file gives a value that is not empty
    std::int32_t given; // as GetPrivateProfileIntW reads it (the default where not present)
    std::uint8_t value; // as the player keeps it: `given` modulo 256
};

// A number the player keeps as it is.
struct PlayerNumberSetting {
    bool present;       // the file gives a value that is not empty
    std::int32_t value; // as GetPrivateProfileIntW reads it (the default where not present)
};

struct PlayerSettings {
    SettingsResult result;
    // What the result speaks of (Ok: the settings file): the file, the key in it (ASCII, empty
    // where none) and, for the unreadable files, the platform's error code.
    PlayerText resultFile;
    std::string_view resultKey;
    PlayerText resultDetail;

    // Filled as far as the result allows: the folders and the file up to the first failure,
    // the values only when the result is Ok.
    PlayerText playerFolder;   // in its plain form
    bool pathsIniRead;         // paths.ini was there (and read: its [Winamp] applied)
    PlayerPath settingsFolder; // where the settings file is unless inifile names another folder
    PlayerPath winampIni;      // the file the player reads its settings from
    bool winampIniRead;        // that file was there; false: the defaults below
    TextEncoding encoding;     // how its text values are read
    PlayerTextSetting visDir;  // as the file gives it, decoded
    PlayerPath visFolder;      // where the player lists vis plug-ins
    PlayerTextSetting visPluginName;
    PlayerByteSetting visPluginNum;
    PlayerByteSetting visPluginAutoexec;
    PlayerByteSetting disVis;
    PlayerNumberSetting visPluginPriority; // the vis thread's, 0 idle to 4 highest
};

// The settings file's name where inifile gives none.
constexpr std::u16string_view DefaultSettingsFileName = u"Winamp.ini";
// The defaults of the values the player reads.
constexpr std::int32_t DefaultVisPluginNum = 0;
constexpr std::int32_t DefaultVisPluginAutoexec = 0;
constexpr std::int32_t DefaultDisVis = 1;
constexpr std::int32_t DefaultVisPluginPriority = 2; // normal

// Fills `out` for the player in `playerFolder` and returns out.result.
SettingsResult ResolvePlayerSettings(std::u16string_view playerFolder,
                                     const PlayerPlatform& platform, PlayerSettings& out);

// One line that says what the result is and names its file, for example
// "C:\Winamp\Winamp.ini: VISDir is not text in the system's code page" (in Russian
// "C:\Winamp\Winamp.ini: VISDir не текст в кодовой странице системы").
// Written NUL-terminated into `text`, cut to `capacity` - 1 characters; returns its length.
std::size_t DescribeSettingsResult(const PlayerSettings& settings, char16_t* text,
                                   std::size_t capacity, Language language = Language::English);

// What users must know of settings that are Ok: each relative path of the player's (inidir,
// VISDir), where it leads when the player is started from its own folder, in one line; none
// (0) where there is nothing to say. Written and cut as DescribeSettingsResult writes.
std::size_t DescribeSettingsNote(const PlayerSettings& settings, char16_t* text,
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
