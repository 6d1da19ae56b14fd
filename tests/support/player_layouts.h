// Players' paths.ini and settings files as users have them, and what Winamp 5.x finds in each,
// worked out by hand from its rules (settings/player_settings.h, settings/plugin_choice.h): the
// settings file it reads, the folder it lists vis plug-ins from, the plug-in it starts on play
// (file and module), autoexec as it keeps it, and the reasons it starts nothing. One table: the
// resolver's own test runs every row natively; the installer, vishost --player and bandview
// --diagnose run some of them under Wine, each showing that it does what the row says.
//
// Paths and file texts are written with places that each test fills in:
//   <player>   the player's folder, a full path (natively C:\Program Files\Winamp)
//   <root>     its drive's root, with its separator (C:\)
//   <appdata>  the user's Application Data, {26} (C:\Users\Иван Петров\AppData\Roaming)
//   <desktop>  the user's desktop, {0} (C:\Users\Иван Петров\Desktop)
//   <base>     a folder of the test's own on the player's drive (natively C:\S)
// No place can be part of a real path: '<' and '>' are not allowed in Windows' file names.
#pragma once

#include "plugin_choice.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace layouts {

using namespace StartsNothing;

struct Places {
    std::string player, root, appdata, desktop, base; // UTF-8
};

// `text` with its places filled in.
inline std::string Fill(std::string text, const Places& places) {
    const std::pair<std::string_view, const std::string*> names[] = {
        {"<player>", &places.player},   {"<root>", &places.root}, {"<appdata>", &places.appdata},
        {"<desktop>", &places.desktop}, {"<base>", &places.base},
    };
    for (const auto& [name, value] : names) {
        for (std::size_t at = 0; (at = text.find(name, at)) != std::string::npos;) {
            text.replace(at, name.size(), *value);
            at += value->size();
        }
    }
    return text;
}

// UTF-8 (valid: the table's own texts) as UTF-16.
inline std::u16string Utf16(std::string_view utf8) {
    std::u16string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t more = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
        char32_t c = more == 0 ? lead : lead & (0x3F >> more);
        for (std::size_t k = 1; k <= more; ++k) {
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3Fu);
        }
        i += more + 1;
        if (c >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

// A text file's bytes as a file stores them: the text's own bytes, or UTF-16 little-endian
// after its byte order mark (FF FE), as Notepad saves "Unicode".
enum class Stored { Bytes, Utf16 };

inline std::string StoredBytes(const std::string& text, Stored stored) {
    if (stored == Stored::Bytes) {
        return text;
    }
    std::string bytes = "\xFF\xFE";
    for (const char16_t unit : Utf16(text)) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// Which of a row's paths the player has as relative paths, taken from its working folder: the
// row's paths give where they lead when it is started from its own folder.
enum Relative : unsigned {
    NoneRelative = 0,
    SettingsRelative = 1, // inidir: the settings folder and the file in it
    VisRelative = 2,      // VISDir: the vis folder and the plug-in in it
};

struct Layout {
    const char* name;
    // The files. paths.ini in the player's folder, stored as `pathsIniStored`; the settings
    // file at `winampIni`, where the row says the player reads it (a resolver that reads
    // another finds none). Null: no such file.
    const char* pathsIni;
    Stored pathsIniStored;
    const char* settings;
    const char* variable; // NAME=value, set in the environment; null: none
    bool pluginThere;     // a file at `plugin`
    // What the player finds.
    const char* winampIni;
    const char* visFolder;
    unsigned relative;
    const char* plugin; // the file it starts; null where visplugin_name gives none that fits
    int module;
    int autoexec;         // visplugin_autoexec as the player keeps it
    std::uint8_t nothing; // the reasons it starts nothing (StartsNothing bits)
};

// Winamp 5.x's own paths.ini on a fresh install.
#define QV_FRESH_PATHS_INI "[Winamp]\r\ninidir={26}\\Winamp\r\n"
// A settings file that starts module 0 of vis_milk2.dll on play, UTF-8 as the player writes it.
#define QV_MILK_STARTS                                                                             \
    "[Winamp]\r\nutf8=1\r\nvisplugin_name=vis_milk2.dll\r\nvisplugin_num=0\r\n"                    \
    "visplugin_autoexec=1\r\ndisvis=0\r\n"
// A paths.ini whose inidir is `value`.
#define QV_INIDIR(value) "[Winamp]\r\ninidir=" value "\r\n"

inline const std::vector<Layout>& Layouts() {
    static const std::vector<Layout> rows = {
        // ---- the player's own examples of its expansion, one row each, as inidir
        {"PerUserAsWinampsInstallerSetsItUp", QV_FRESH_PATHS_INI, Stored::Bytes,
         "[Winamp]\r\nutf8=1\r\nVISDir=<base>\\Плагины визуализации\r\n"
         "visplugin_name=vis_milk2.dll\r\nvisplugin_num=0\r\nvisplugin_autoexec=1\r\n",
         nullptr, true, "<appdata>\\Winamp\\Winamp.ini", "<base>\\Плагины визуализации",
         NoneRelative, "<base>\\Плагины визуализации\\vis_milk2.dll", 0, 1, 0},
        // The player sets WINAMP_PROGRAM_DIR itself before it reads paths.ini.
        {"WinampProgramDir", QV_INIDIR("%WINAMP_PROGRAM_DIR%\\Profile"), Stored::Bytes,
         QV_MILK_STARTS, nullptr, true, "<player>\\Profile\\Winamp.ini", "<player>\\Plugins",
         NoneRelative, "<player>\\Plugins\\vis_milk2.dll", 0, 1, 0},
        // A '%' at the very end opens a name that never closes: dropped.
        {"PercentAtTheEnd", QV_INIDIR("<base>\\100%"), Stored::Bytes, QV_MILK_STARTS, nullptr, true,
         "<base>\\100\\Winamp.ini", "<player>\\Plugins", NoneRelative,
         "<player>\\Plugins\\vis_milk2.dll", 0, 1, 0},
        {"PercentInTheMiddle", QV_INIDIR("<base>\\100%\\x"), Stored::Bytes, QV_MILK_STARTS, nullptr,
         true, "<base>\\100\\x\\Winamp.ini", "<player>\\Plugins", NoneRelative,
         "<player>\\Plugins\\vis_milk2.dll", 0, 1, 0},
        {"DoublePercentWritesNothing", QV_INIDIR("<base>\\a%%b"), Stored::Bytes, QV_MILK_STARTS,
         nullptr, true, "<base>\\ab\\Winamp.ini", "<player>\\Plugins", NoneRelative,
         "<player>\\Plugins\\vis_milk2.dll", 0, 1, 0},
        {"UnsetVariableWritesNothing", QV_INIDIR("<base>\\%NOTSET%P"), Stored::Bytes,
         QV_MILK_STARTS, nullptr, true, "<base>\\P\\Winamp.ini", "<player>\\Plugins", NoneRelative,
         "<player>\\Plugins\\vis_milk2.dll", 0, 1, 0},
        // "{26\W" gives the relative 26\W: the folder the player is started in, its own here.
        {"UnclosedBraceLeavesARelativePath", QV_INIDIR("{26\\W"), Stored::Bytes, QV_MILK_STARTS,
         nullptr, true, "<player>\\26\\W\\Winamp.ini", "<player>\\Plugins", SettingsRelative,
         "<player>\\Plugins\\vis_milk2.dll", 0, 1, 0},
        {"BraceWithoutDigitsIsTheDesktop", QV_INIDIR("{abc}\\W"), Stored::Bytes, QV_MILK_STARTS,
         nullptr, true, "<desktop>\\W\\Winamp.ini", "<player>\\Plugins", NoneRelative,
         "<player>\\Plugins\\vis_milk2.dll", 0, 1, 0},

        // ---- more of the scan
        {"PlayersOwnVariablesIgnoreCase", QV_INIDIR("%Winamp_Root_Dir%Winamp Settings"),
         Stored::Bytes, QV_MILK_STARTS, nullptr, true, "<root>Winamp Settings\\Winamp.ini",
         "<player>\\Plugins", NoneRelative, "<player>\\Plugins\\vis_milk2.dll", 0, 1, 0},
        {"EnvironmentVariable", QV_INIDIR("%quorvantis_settings%\\Winamp"), Stored::Bytes,
         QV_MILK_STARTS, "QUORVANTIS_SETTINGS=<base>\\Общие настройки", true,
         "<base>\\Общие настройки\\Winamp\\Winamp.ini", "<player>\\Plugins", NoneRelative,
         "<player>\\Plugins\\vis_milk2.dll", 0, 1, 0},
        // A '{' inside a number starts it again; the text before it stays.
        {"BraceInsideANumberStartsItAgain", QV_INIDIR("{{26}\\W"), Stored::Bytes, QV_MILK_STARTS,
         nullptr, true, "<appdata>\\W\\Winamp.ini", "<player>\\Plugins", NoneRelative,
         "<player>\\Plugins\\vis_milk2.dll", 0, 1, 0},
        // A number that names no folder writes nothing, which leaves \Winamp: root-relative.
        {"FolderThatFailsWritesNothing", QV_INIDIR("{250}\\Winamp"), Stored::Bytes, QV_MILK_STARTS,
         nullptr, true, "<root>Winamp\\Winamp.ini", "<player>\\Plugins", SettingsRelative,
         "<player>\\Plugins\\vis_milk2.dll", 0, 1, 0},
        // 4294967322 is 26 more than 32 bits hold; the player's number stays at the largest.
        {"FolderNumberBeyond32BitsNamesNone", QV_INIDIR("{4294967322}\\W"), Stored::Bytes,
         QV_MILK_STARTS, nullptr, true, "<root>W\\Winamp.ini", "<player>\\Plugins",
         SettingsRelative, "<player>\\Plugins\\vis_milk2.dll", 0, 1, 0},
        {"NegativeFolderNumberNamesNone", QV_INIDIR("{-26}\\W"), Stored::Bytes, QV_MILK_STARTS,
         nullptr, true, "<root>W\\Winamp.ini", "<player>\\Plugins", SettingsRelative,
         "<player>\\Plugins\\vis_milk2.dll", 0, 1, 0},
        // A '}' without '{' writes the desktop, and the text held back before it is lost.
        {"CloseBraceAloneLosesTheTextBefore", QV_INIDIR("<base>\\x}\\W"), Stored::Bytes,
         QV_MILK_STARTS, nullptr, true, "<desktop>\\W\\Winamp.ini", "<player>\\Plugins",
         NoneRelative, "<player>\\Plugins\\vis_milk2.dll", 0, 1, 0},
        // Inside %...% a '}' writes the desktop as well; the name "X}" is set nowhere.
        {"CloseBraceInsideAName", QV_INIDIR("%X}%\\W"), Stored::Bytes, QV_MILK_STARTS, nullptr,
         true, "<desktop>\\W\\Winamp.ini", "<player>\\Plugins", NoneRelative,
         "<player>\\Plugins\\vis_milk2.dll", 0, 1, 0},
        // An inidir that expands to nothing, or to more than a path may have, is dropped.
        {"EmptyExpansionIsDropped", QV_INIDIR("%NOTSET%"), Stored::Bytes, QV_MILK_STARTS, nullptr,
         true, "<player>\\Winamp.ini", "<player>\\Plugins", NoneRelative,
         "<player>\\Plugins\\vis_milk2.dll", 0, 1, 0},
        {"InidirLongerThanMaxPathIsDropped",
         QV_INIDIR(
             "<base>\\xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
             "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
             "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
             "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"),
         Stored::Bytes, QV_MILK_STARTS, nullptr, true, "<player>\\Winamp.ini", "<player>\\Plugins",
         NoneRelative, "<player>\\Plugins\\vis_milk2.dll", 0, 1, 0},

        // ---- where the settings are
        {"PerUserBeforeThePlayerFirstRan", QV_FRESH_PATHS_INI, Stored::Bytes, nullptr, nullptr,
         false, "<appdata>\\Winamp\\Winamp.ini", "<player>\\Plugins", NoneRelative, nullptr, 0, 0,
         AutoexecOff | NoPluginChosen},
        // A portable player: inidir and VISDir relative, from the folder it is started in.
        {"PortableWithRelativeInidirAndVisDir", QV_INIDIR(".\\Profile"), Stored::Bytes,
         "[Winamp]\r\nutf8=1\r\nVISDir=vis\r\nvisplugin_name=vis_quorvantis2.dll\r\n"
         "visplugin_autoexec=1\r\n",
         nullptr, false, "<player>\\Profile\\Winamp.ini", "<player>\\vis",
         SettingsRelative | VisRelative, "<player>\\vis\\vis_quorvantis2.dll", 0, 1,
         PluginFileMissing},
        {"InifileNameTakenInTheSettingsFolder",
         "[Winamp]\r\ninidir={26}\\Winamp\r\ninifile=studio.ini\r\n", Stored::Bytes, QV_MILK_STARTS,
         nullptr, true, "<appdata>\\Winamp\\studio.ini", "<player>\\Plugins", NoneRelative,
         "<player>\\Plugins\\vis_milk2.dll", 0, 1, 0},
        {"InifilePathInARelativeSettingsFolder",
         "[Winamp]\r\ninidir=Profile\r\ninifile=sub\\w.ini\r\n", Stored::Bytes, QV_MILK_STARTS,
         nullptr, true, "<player>\\Profile\\sub\\w.ini", "<player>\\Plugins", SettingsRelative,
         "<player>\\Plugins\\vis_milk2.dll", 0, 1, 0},
        {"FullInifileWithoutInidir", "[Winamp]\r\ninifile=<base>\\Shared Settings\\winamp.ini\r\n",
         Stored::Bytes, QV_MILK_STARTS, nullptr, true, "<base>\\Shared Settings\\winamp.ini",
         "<player>\\Plugins", NoneRelative, "<player>\\Plugins\\vis_milk2.dll", 0, 1, 0},
        {"OlderLayoutWithoutPathsIni", nullptr, Stored::Bytes,
         "[Winamp]\r\nutf8=1\r\nVISDir=<player>\\Plugins\\vis\\\r\n"
         "visplugin_name=vis_milk2.dll\r\nvisplugin_num=1\r\nvisplugin_autoexec=1\r\n",
         nullptr, true, "<player>\\Winamp.ini", "<player>\\Plugins\\vis", NoneRelative,
         "<player>\\Plugins\\vis\\vis_milk2.dll", 1, 1, 0},
        {"NamesOfPathsIniIgnoreCaseAndOtherSections",
         "[Other]\r\ninidir=<base>\\no\r\n[WINAMP]\r\nInIdIr = {26}\\Winamp\\ \r\n", Stored::Bytes,
         QV_MILK_STARTS, nullptr, true, "<appdata>\\Winamp\\Winamp.ini", "<player>\\Plugins",
         NoneRelative, "<player>\\Plugins\\vis_milk2.dll", 0, 1, 0},
        // GetPrivateProfileStringW reads a UTF-16 paths.ini; a settings file without utf8 is
        // UTF-8 to the player, its Cyrillic VISDir and plug-in name included.
        {"Utf16PathsIniAndCyrillicSettingsWithoutUtf8",
         "[Winamp]\r\ninidir=<base>\\Профиль Winamp\r\n", Stored::Utf16,
         "[Winamp]\r\nVISDir=<base>\\Визуализация с пробелами\r\nvisplugin_name=vis_тест.dll\r\n"
         "visplugin_autoexec=1\r\n",
         nullptr, true, "<base>\\Профиль Winamp\\Winamp.ini", "<base>\\Визуализация с пробелами",
         NoneRelative, "<base>\\Визуализация с пробелами\\vis_тест.dll", 0, 1, 0},
        // The values of a file after a UTF-8 byte order mark are UTF-8, whatever utf8 says.
        {"Utf8ByteOrderMarkOverUtf8Zero", nullptr, Stored::Bytes,
         "\xEF\xBB\xBF[Winamp]\r\nutf8=0\r\nVISDir=<base>\\Плагины\r\nvisplugin_name=vis_тест."
         "dll\r\n"
         "visplugin_autoexec=1\r\n",
         nullptr, true, "<player>\\Winamp.ini", "<base>\\Плагины", NoneRelative,
         "<base>\\Плагины\\vis_тест.dll", 0, 1, 0},
        // Windows-1251, the ANSI code page of a Russian system, where utf8=0 says so (natively
        // only: the test's own code page).
        {"AnsiVisDirWhereUtf8IsZero", nullptr, Stored::Bytes,
         "[Winamp]\r\nutf8=0\r\nVISDir=<base>\\\xCF\xEB\xE0\xE3\xE8\xED\xFB\r\n"
         "visplugin_name=vis_milk2.dll\r\nvisplugin_autoexec=1\r\n",
         nullptr, true, "<player>\\Winamp.ini", "<base>\\Плагины", NoneRelative,
         "<base>\\Плагины\\vis_milk2.dll", 0, 1, 0},

        // ---- the vis folder
        {"EmptyVisDirGivesPlugins", nullptr, Stored::Bytes,
         "[Winamp]\r\nVISDir=\r\nvisplugin_name=vis_milk2.dll\r\nvisplugin_autoexec=1\r\n", nullptr,
         true, "<player>\\Winamp.ini", "<player>\\Plugins", NoneRelative,
         "<player>\\Plugins\\vis_milk2.dll", 0, 1, 0},
        // VISDir is not expanded: a '%' in it is a '%' of the folder's name.
        {"VisDirTakenAsItStands", nullptr, Stored::Bytes,
         "[Winamp]\r\nVISDir=<base>\\%WINAMP_PROGRAM_DIR%\r\nvisplugin_name=vis_milk2.dll\r\n"
         "visplugin_autoexec=1\r\n",
         nullptr, true, "<player>\\Winamp.ini", "<base>\\%WINAMP_PROGRAM_DIR%", NoneRelative,
         "<base>\\%WINAMP_PROGRAM_DIR%\\vis_milk2.dll", 0, 1, 0},
        {"RootRelativeVisDir", nullptr, Stored::Bytes,
         "[Winamp]\r\nVISDir=\\Vis Plugins\r\nvisplugin_name=vis_milk2.dll\r\n"
         "visplugin_autoexec=1\r\n",
         nullptr, true, "<player>\\Winamp.ini", "<root>Vis Plugins", VisRelative,
         "<root>Vis Plugins\\vis_milk2.dll", 0, 1, 0},

        // ---- what it starts: one-byte switches, a choice that cannot start
        {"SwitchesKeptInOneByte", nullptr, Stored::Bytes,
         "[Winamp]\r\nvisplugin_name=vis_quorvantis2.dll\r\nvisplugin_num=256\r\n"
         "visplugin_autoexec=256\r\ndisvis=256\r\n",
         nullptr, true, "<player>\\Winamp.ini", "<player>\\Plugins", NoneRelative,
         "<player>\\Plugins\\vis_quorvantis2.dll", 0, 0, AutoexecOff},
        {"MinusOneIsOn", nullptr, Stored::Bytes,
         "[Winamp]\r\nvisplugin_name=vis_milk2.dll\r\nvisplugin_num=257\r\n"
         "visplugin_autoexec=-1\r\n",
         nullptr, true, "<player>\\Winamp.ini", "<player>\\Plugins", NoneRelative,
         "<player>\\Plugins\\vis_milk2.dll", 1, 255, 0},
        {"ChosenFileMissing", nullptr, Stored::Bytes,
         "[Winamp]\r\nvisplugin_name=vis_gone.dll\r\nvisplugin_autoexec=1\r\n", nullptr, false,
         "<player>\\Winamp.ini", "<player>\\Plugins", NoneRelative,
         "<player>\\Plugins\\vis_gone.dll", 0, 1, PluginFileMissing},
        {"PluginPathLongerThanMaxPath", nullptr, Stored::Bytes,
         "[Winamp]\r\nVISDir=<base>"
         "\\vvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvv"
         "vvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvv"
         "vvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvv"
         "\r\nvisplugin_name=vis_milk2.dll\r\nvisplugin_autoexec=0\r\n",
         nullptr, false, "<player>\\Winamp.ini",
         "<base>\\vvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvv"
         "vvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvv"
         "vvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvv"
         "v",
         NoneRelative, nullptr, 0, 0, AutoexecOff | PluginPathTooLong},
    };
    return rows;
}

#undef QV_FRESH_PATHS_INI
#undef QV_MILK_STARTS
#undef QV_INIDIR

// The row of that name; the tests under Wine pick theirs by name.
inline const Layout& LayoutNamed(std::string_view name) {
    for (const Layout& row : Layouts()) {
        if (name == row.name) {
            return row;
        }
    }
    static const Layout none = {};
    return none;
}

inline std::vector<Layout> LayoutsNamed(std::initializer_list<std::string_view> names) {
    std::vector<Layout> rows;
    for (const std::string_view name : names) {
        rows.push_back(LayoutNamed(name));
    }
    return rows;
}

} // namespace layouts
