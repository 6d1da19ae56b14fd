// The installer and its uninstaller under Wine, run silently as an administrator's script runs
// them, into player folders laid out as a real Winamp folder is (Winamp.exe, winamp.ini, other
// plug-ins, a skin): the folder found through each place Winamp's own installer records it, or
// given with /D=; then removed again through the entry it registered.
//
// The tests set the registry values Winamp's installer would, and may make $PROGRAMFILES\Winamp,
// in the Wine prefix that all the Windows tests share: ctest gives them a lock of their own, and
// each test removes what it set. The tests that play the installed plug-in through vishost, as
// a player does, have "Vishost" in their suite's name: they create the plug-in's region, and
// ctest gives them its lock too.
#include "child_process.h"
#include "exit_codes.h"
#include "owned_handle.h"
#include "player_folder.h"
#include "program_folder.h"
#include "registry_values.h"
#include "small_drive.h"
#include "test_files.h"
#include "text.h"
#include "unix_links.h"
#include "wav_test_support.h"

#include <gtest/gtest.h>

#include <objbase.h>
#include <shlobj.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using testfiles::TempFolder;
using testfiles::Utf8;

// The installer's exit codes (installer/exit_codes.txt).
constexpr int Exit(ExitCode code) {
    return static_cast<int>(code);
}
constexpr int ExitDone = Exit(ExitCode::Done);
constexpr int ExitPluginInUse = Exit(ExitCode::PluginInUse);
constexpr int ExitPluginNotWritten = Exit(ExitCode::PluginNotWritten);
constexpr int ExitPlayerRunning = Exit(ExitCode::PlayerRunning);
constexpr int ExitSettingsNotWritten = Exit(ExitCode::SettingsNotWritten);
constexpr int ExitNotRegistered = Exit(ExitCode::NotRegistered);
constexpr int ExitSettingsNotFound = Exit(ExitCode::SettingsNotFound);
constexpr int ExitFolderNotTaken = Exit(ExitCode::FolderNotTaken);
constexpr int ExitSettingsReadOnly = Exit(ExitCode::SettingsReadOnly);
constexpr int ExitPluginIsLink = Exit(ExitCode::PluginIsLink);

constexpr DWORD RunTimeoutMs = 60000;   // an installer's run, its uninstaller's copy included
constexpr DWORD VishostStartMs = 20000; // vishost's start under Wine until Init, on a busy machine

const wchar_t PluginFile[] = QUORVANTIS_PLUGIN_FILE;
const wchar_t UninstallRoot[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
// Each player folder's entry is named Quorvantis_vis2-<hash>.
const wchar_t Product[] = L"Quorvantis_vis2-";
// Where Winamp's own installer records the player's folder.
const wchar_t WinampKey[] = L"Software\\Winamp";
const wchar_t WinampUninstallKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Winamp";

fs::path BinDir() {
    return fs::path(ThisProgramFolder());
}
fs::path SetupExe() {
    return (BinDir() / QUORVANTIS_SETUP_FROM_BIN).lexically_normal();
}
fs::path BuiltPlugin() {
    return BinDir() / L"Quorvantis_vis2.dll";
}
fs::path Vishost() {
    return BinDir() / L"vishost.exe";
}
fs::path BuiltBandview() {
    return BinDir() / L"bandview.exe";
}
const wchar_t BandviewFile[] = L"bandview.exe";

// The Start menu's programs of every user, where the installer puts its shortcuts.
fs::path CommonPrograms() {
    wchar_t path[MAX_PATH] = L"";
    SHGetFolderPathW(nullptr, CSIDL_COMMON_PROGRAMS, nullptr, SHGFP_TYPE_CURRENT, path);
    return path;
}

// What a shortcut (.lnk) starts, read as the shell reads it; empty where it cannot be read.
fs::path ShortcutTarget(const fs::path& shortcut) {
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    fs::path target;
    IShellLinkW* link = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&link)))) {
        IPersistFile* file = nullptr;
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
            wchar_t path[MAX_PATH] = L"";
            if (SUCCEEDED(file->Load(shortcut.c_str(), STGM_READ)) &&
                SUCCEEDED(link->GetPath(path, MAX_PATH, nullptr, 0))) {
                target = path;
            }
            file->Release();
        }
        link->Release();
    }
    if (SUCCEEDED(com)) {
        CoUninitialize();
    }
    return target;
}

std::string ReadBytes(const fs::path& path) {
    return testfiles::ReadFileBytes<std::string>(path);
}
void WriteBytes(const fs::path& path, const std::string& bytes) {
    ASSERT_TRUE(testfiles::WriteFileBytes(path, bytes)) << Utf8FromWide(path.wstring());
}
// For messages: gtest prints narrow text.

// Every file under a folder with its bytes, by path relative to it.
using Snapshot = std::map<std::wstring, std::string>;
Snapshot TakeSnapshot(const fs::path& dir) {
    Snapshot files;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (entry.is_regular_file()) {
            files[fs::relative(entry.path(), dir).wstring()] = ReadBytes(entry.path());
        }
    }
    return files;
}

// The files that differ between two snapshots, one a line; empty when they are the same.
std::string Differences(const Snapshot& before, const Snapshot& after) {
    std::string out;
    for (const auto& [path, bytes] : before) {
        const auto found = after.find(path);
        if (found == after.end()) {
            out += "gone: " + Utf8FromWide(path) + "\n";
        } else if (found->second != bytes) {
            out += "changed: " + Utf8FromWide(path) + "\n";
        }
    }
    for (const auto& [path, bytes] : after) {
        if (before.count(path) == 0) {
            out += "new: " + Utf8FromWide(path) + "\n";
        }
    }
    return out;
}

// A process started by the test, run until it and every process it starts in turn have ended
// (the uninstaller runs on as a copy of itself in the temporary folder); its exit code.
int RunToTheEnd(const std::wstring& commandLine) {
    ChildProcess process(commandLine, ChildScope::Job);
    EXPECT_TRUE(process.started()) << Utf8FromWide(commandLine) << ": " << process.startError();
    const int code = process.Wait(RunTimeoutMs);
    EXPECT_EQ(process.leftRunning(), "") << "still running after " << RunTimeoutMs << " ms";
    return code;
}

// The installer, silent, with `options` of its own; /D= takes the rest of the line, spaces
// included, unquoted.
std::wstring SetupLine(const fs::path& folder = {}, const std::wstring& options = L"") {
    std::wstring line = CommandLine({SetupExe().wstring(), L"/S"});
    if (!options.empty()) {
        line += L" " + options;
    }
    if (!folder.empty()) {
        line += L" /D=" + folder.wstring();
    }
    return line;
}
int RunSetup(const fs::path& folder = {}) {
    return RunToTheEnd(SetupLine(folder));
}

// A run's exit code and what it wrote to its standard output and error.
struct RunResult {
    int code;
    std::string output;
};
RunResult RunCapturing(const std::wstring& commandLine) {
    ChildProcess process(commandLine, ChildScope::Job);
    EXPECT_TRUE(process.started()) << Utf8FromWide(commandLine) << ": " << process.startError();
    const int code = process.Wait(RunTimeoutMs);
    EXPECT_EQ(process.leftRunning(), "") << "still running after " << RunTimeoutMs << " ms";
    return {code, process.Output()};
}

// A number value, or nothing when it or its key is missing.
std::optional<DWORD> RegNumber(HKEY root, const std::wstring& key, const wchar_t* name) {
    DWORD value = 0, size = sizeof value;
    if (RegGetValueW(root, key.c_str(), name, RRF_RT_REG_DWORD, nullptr, &value, &size) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    return value;
}

// The product's uninstall entries, as full key paths under HKLM.
std::vector<std::wstring> Entries() {
    std::vector<std::wstring> keys;
    HKEY root = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, UninstallRoot, 0, KEY_READ, &root) != ERROR_SUCCESS) {
        return keys;
    }
    wchar_t name[256];
    for (DWORD i = 0, size = 256;
         RegEnumKeyExW(root, i, name, &size, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
         ++i, size = 256) {
        if (std::wstring_view(name).substr(0, std::size(Product) - 1) == Product) {
            keys.push_back(std::wstring(UninstallRoot) + L"\\" + name);
        }
    }
    RegCloseKey(root);
    return keys;
}

// The entry whose plug-in is in `pluginFolder`; "" where none is.
std::wstring EntryOf(const fs::path& pluginFolder) {
    for (const std::wstring& key : Entries()) {
        if (RegString(HKEY_LOCAL_MACHINE, key.c_str(), L"InstallLocation") ==
            pluginFolder.wstring()) {
            return key;
        }
    }
    return {};
}

// The entry of the player in `playerFolder` (players may share a vis folder); "" where none is.
std::wstring EntryOfPlayer(const fs::path& playerFolder) {
    for (const std::wstring& key : Entries()) {
        if (RegString(HKEY_LOCAL_MACHINE, key.c_str(), L"PlayerFolder") == playerFolder.wstring()) {
            return key;
        }
    }
    return {};
}

// The one entry there is, where a test installed once.
std::wstring TheEntry() {
    const std::vector<std::wstring> keys = Entries();
    EXPECT_EQ(keys.size(), 1u);
    return keys.empty() ? std::wstring() : keys.front();
}

// A player's settings as Winamp 5 leaves them: CRLF, blank lines between sections, a comment,
// no line end after the last line; a plug-in chosen, "Disable builtin visualization ..." ticked,
// "Autoexecute ..." never set.
const char PlayerIni[] = "[Winamp]\r\n"
                         "utf8=1\r\n"
                         "skin=Big Bento\r\n"
                         "visplugin_name=vis_milk2.dll\r\n"
                         "visplugin_num=0\r\n"
                         "dspplugin_name=\r\n"
                         "disvis = 1\r\n"
                         "; a note of the user's\r\n"
                         "minimized=0\r\n"
                         "\r\n"
                         "[in_mp3]\r\n"
                         "visplugin_name=not this one\r\n"
                         "max_bufsize_k=128\r\n"
                         "\r\n"
                         "[gen_ml]\r\n"
                         "showdivider=1";
// The same after the installer: the four values set, everything else as it was.
const char PlayerIniChosen[] = "[Winamp]\r\n"
                               "utf8=1\r\n"
                               "skin=Big Bento\r\n"
                               "visplugin_name=vis_quorvantis2.dll\r\n"
                               "visplugin_num=0\r\n"
                               "dspplugin_name=\r\n"
                               "disvis = 0\r\n"
                               "; a note of the user's\r\n"
                               "minimized=0\r\n"
                               "visplugin_autoexec=1\r\n"
                               "\r\n"
                               "[in_mp3]\r\n"
                               "visplugin_name=not this one\r\n"
                               "max_bufsize_k=128\r\n"
                               "\r\n"
                               "[gen_ml]\r\n"
                               "showdivider=1";

class InstallerTest : public testing::Test {
protected:
    void SetUp() override {
        wchar_t programFiles[MAX_PATH];
        GetEnvironmentVariableW(L"ProgramFiles", programFiles, MAX_PATH);
        programFilesWinamp_ = fs::path(programFiles) / L"Winamp";
        wchar_t appData[MAX_PATH];
        GetEnvironmentVariableW(L"APPDATA", appData, MAX_PATH);
        const fs::path appDataWinamp = fs::path(appData) / L"Winamp";
        ASSERT_FALSE(fs::exists(appDataWinamp))
            << Utf8(appDataWinamp) << ": per-user settings the tests did not make are in the way";
        appDataWinamp_ = appDataWinamp;
        ClearWhatTestsSet();
        ASSERT_FALSE(fs::exists(programFilesWinamp_))
            << "a player's folder the tests did not make is in the way";
        ASSERT_TRUE(fs::exists(SetupExe())) << Utf8(SetupExe());
        plugin_ = ReadBytes(BuiltPlugin());
        ASSERT_FALSE(plugin_.empty());
        bandview_ = ReadBytes(BuiltBandview());
        ASSERT_FALSE(bandview_.empty());
    }
    void TearDown() override { ClearWhatTestsSet(); }

    void ClearWhatTestsSet() {
        RegDeleteTreeW(HKEY_CURRENT_USER, WinampKey);
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, WinampUninstallKey);
        std::error_code ignored;
        for (const std::wstring& key : Entries()) {
            const std::optional<std::wstring> shortcut =
                RegString(HKEY_LOCAL_MACHINE, key.c_str(), L"Shortcut");
            if (shortcut) {
                fs::remove(*shortcut, ignored);
            }
            RegDeleteTreeW(HKEY_LOCAL_MACHINE, key.c_str());
        }
        if (madeProgramFilesWinamp_) {
            fs::remove_all(programFilesWinamp_, ignored);
        }
        fs::remove_all(appDataWinamp_, ignored);
    }

    // A player's folder as Winamp 2 or 5 leaves it.
    fs::path MakePlayer(const fs::path& dir, const std::string& ini = PlayerIni) {
        if (dir == programFilesWinamp_) {
            madeProgramFilesWinamp_ = true;
        }
        fs::create_directories(dir / L"Plugins");
        fs::copy_file(BinDir() / L"winamp_stub.exe", dir / L"Winamp.exe");
        WriteBytes(dir / L"UninstWA.exe", "MZ the player's uninstaller");
        WriteBytes(dir / L"winamp.ini", ini);
        WriteBytes(dir / L"Plugins" / L"in_mp3.dll", "MZ the player's MP3 decoder");
        WriteBytes(dir / L"Plugins" / L"out_ds.dll", "MZ the player's sound output");
        WriteBytes(dir / L"Plugins" / L"vis_milk2.dll", "MZ another visualization plug-in");
        WriteBytes(dir / L"Skins" / L"Big Bento.wal", "PK a skin");
        return dir;
    }

    // What the entry says the uninstaller is: the program of its UninstallString, quoted as
    // registered, which names the entry after it.
    fs::path RegisteredUninstaller(const std::wstring& entry = TheEntry()) {
        const std::optional<std::wstring> line =
            RegString(HKEY_LOCAL_MACHINE, entry.c_str(), L"UninstallString");
        const std::size_t close = line ? line->find(L'"', 1) : std::wstring::npos;
        if (!line || line->empty() || line->front() != L'"' || close == std::wstring::npos) {
            ADD_FAILURE() << "no quoted UninstallString";
            return {};
        }
        const std::wstring name = entry.substr(entry.rfind(L'\\') + 1);
        EXPECT_EQ(Utf8FromWide(line->substr(close + 1)), Utf8FromWide(L" /ENTRY=" + name));
        return fs::path(line->substr(1, close - 1));
    }

    int UninstallThroughEntry(const std::wstring& entry = TheEntry()) {
        const std::optional<std::wstring> quiet =
            RegString(HKEY_LOCAL_MACHINE, entry.c_str(), L"QuietUninstallString");
        const std::optional<std::wstring> plain =
            RegString(HKEY_LOCAL_MACHINE, entry.c_str(), L"UninstallString");
        if (!quiet || !plain) {
            ADD_FAILURE() << "no uninstall entry";
            return -1;
        }
        EXPECT_EQ(Utf8FromWide(*quiet), Utf8FromWide(*plain + L" /S"));
        return RunToTheEnd(*quiet);
    }

    // The uninstaller run as the copy that its entry's uninstaller starts runs (from a folder of
    // its own, with the entry's options and _?= the uninstaller's folder), so that its exit code
    // and its lines reach the test; `options` in place of the entry's, where given.
    RunResult UninstallAsItsCopy(const std::wstring& entry,
                                 const std::optional<std::wstring>& options = std::nullopt) {
        const std::wstring quiet =
            RegString(HKEY_LOCAL_MACHINE, entry.c_str(), L"QuietUninstallString").value_or(L"");
        const std::size_t close = quiet.find(L'"', 1);
        if (quiet.empty() || quiet[0] != L'"' || close == std::wstring::npos) {
            ADD_FAILURE() << "no quoted QuietUninstallString";
            return {-1, ""};
        }
        const fs::path uninstaller = quiet.substr(1, close - 1);
        const fs::path copy = root_ / L"копия программы удаления" / L"Un_A.exe";
        fs::create_directories(copy.parent_path());
        fs::copy_file(uninstaller, copy, fs::copy_options::overwrite_existing);
        return RunCapturing(QuoteArgument(copy.wstring()) +
                            options.value_or(quiet.substr(close + 1)) + L" _?=" +
                            uninstaller.parent_path().wstring());
    }

    // The Start menu shortcut the entry of the plug-in in `dir` records; empty where none.
    fs::path ShortcutOf(const fs::path& dir) {
        const std::wstring entry = EntryOf(dir);
        return entry.empty()
                   ? fs::path()
                   : fs::path(
                         RegString(HKEY_LOCAL_MACHINE, entry.c_str(), L"Shortcut").value_or(L""));
    }

    // The plug-in is in `dir` exactly as built, the uninstaller and bandview beside it, no
    // temporary file left, the entry names that folder, and its shortcut in the Start menu of
    // every user starts that bandview.
    void ExpectInstalledIn(const fs::path& dir) {
        EXPECT_TRUE(ReadBytes(dir / PluginFile) == plugin_) << Utf8(dir / PluginFile);
        EXPECT_TRUE(ReadBytes(dir / BandviewFile) == bandview_) << Utf8(dir / BandviewFile);
        const std::wstring entry = EntryOf(dir);
        ASSERT_NE(entry, L"") << "no entry names " << Utf8(dir);
        EXPECT_TRUE(fs::exists(RegisteredUninstaller(entry)));
        EXPECT_EQ(Utf8(RegisteredUninstaller(entry).parent_path()), Utf8(dir));
        const fs::path shortcut = ShortcutOf(dir);
        EXPECT_EQ(Utf8(shortcut.parent_path()), Utf8(CommonPrograms()));
        // Wine keeps a shortcut's target in the ANSI code page (Windows keeps UTF-16 as well):
        // a letter that code page lacks reads back as '?'.
        EXPECT_EQ(Utf8(ShortcutTarget(shortcut)),
                  Utf8FromAnsi(AnsiFromWide((dir / BandviewFile).wstring()).c_str()));
        ExpectNoTemporaryFileIn(dir);
    }

    // No file the installer writes under a name of its own (NAME.quorvantis-XXXXXXXX.new) is
    // left behind.
    static void ExpectNoTemporaryFileIn(const fs::path& dir) {
        for (const auto& entry : fs::directory_iterator(dir)) {
            const std::wstring name = entry.path().filename().wstring();
            EXPECT_EQ(name.find(L".quorvantis-"), std::wstring::npos) << Utf8(entry.path());
        }
    }

    const TempFolder temp_{L"Quorvantis installer test"};
    const fs::path root_ = temp_.path();
    fs::path programFilesWinamp_;
    bool madeProgramFilesWinamp_ = false;
    // Where a fresh Winamp 5.x keeps its settings ({26}\\Winamp): only the tests make it.
    fs::path appDataWinamp_;
    std::string plugin_;   // the built DLL's bytes
    std::string bandview_; // the built bandview.exe's
};

// ---- finding the player's folder -----------------------------------------------------------

enum class Found { HkcuKey, QuotedUninstallString, UnquotedUninstallString, Default, CommandLine };

struct FolderCase {
    const char* name;
    const wchar_t* folder; // under the test's root; the default is $PROGRAMFILES\Winamp
    Found by;
};

const FolderCase FolderCases[] = {
    {"HkcuWinampKeyBeforeUninstallString", L"Winamp", Found::HkcuKey},
    {"CyrillicFolderInHkcuWinampKey", L"Проигрыватель Winamp", Found::HkcuKey},
    {"QuotedUninstallStringWithSpaces", L"Program Files\\Winamp Player",
     Found::QuotedUninstallString},
    {"UnquotedUninstallStringWithSpaces", L"My Apps\\Winamp 5", Found::UnquotedUninstallString},
    {"ProgramFilesWinampWhenNothingIsRecorded", nullptr, Found::Default},
    {"CommandLineBeforeRegistry", L"Portable Winamp", Found::CommandLine},
    {"CyrillicCommandLineFolderWithSpaces", L"Музыка и видео\\Мой Winamp", Found::CommandLine},
};

class FindsThePlayer : public InstallerTest, public testing::WithParamInterface<FolderCase> {};

TEST_P(FindsThePlayer, AndInstallsIntoItsPlugins) {
    const FolderCase& c = GetParam();
    const fs::path player =
        MakePlayer(c.by == Found::Default ? programFilesWinamp_ : root_ / c.folder);
    // A second player that a lower-ranked way of finding would lead to.
    const fs::path decoy = MakePlayer(root_ / L"Decoy Winamp");
    const Snapshot decoyBefore = TakeSnapshot(decoy);
    fs::path given;
    switch (c.by) {
    case Found::HkcuKey:
        SetRegString(HKEY_CURRENT_USER, WinampKey, nullptr, player.wstring());
        SetRegString(HKEY_LOCAL_MACHINE, WinampUninstallKey, L"UninstallString",
                     L"\"" + (decoy / L"UninstWA.exe").wstring() + L"\"");
        break;
    case Found::QuotedUninstallString:
        SetRegString(HKEY_LOCAL_MACHINE, WinampUninstallKey, L"UninstallString",
                     L"\"" + (player / L"UninstWA.exe").wstring() + L"\"");
        break;
    case Found::UnquotedUninstallString:
        SetRegString(HKEY_LOCAL_MACHINE, WinampUninstallKey, L"UninstallString",
                     (player / L"UninstWA.exe").wstring());
        break;
    case Found::Default:
        break;
    case Found::CommandLine:
        SetRegString(HKEY_CURRENT_USER, WinampKey, nullptr, decoy.wstring());
        given = player;
        break;
    }
    const Snapshot playerBefore = TakeSnapshot(player);

    ASSERT_EQ(RunSetup(given), ExitDone);
    ExpectInstalledIn(player / L"Plugins");
    EXPECT_EQ(Differences(decoyBefore, TakeSnapshot(decoy)), "");
    // Nothing of the player's changed but the settings.
    Snapshot playerAfter = TakeSnapshot(player);
    EXPECT_EQ(playerAfter[L"winamp.ini"], PlayerIniChosen);
    playerAfter.erase(L"Plugins\\" + std::wstring(PluginFile));
    playerAfter.erase(L"Plugins\\" + std::wstring(BandviewFile));
    playerAfter.erase(fs::relative(RegisteredUninstaller(), player).wstring());
    playerAfter[L"winamp.ini"] = PlayerIni;
    EXPECT_EQ(Differences(playerBefore, playerAfter), "");
}

INSTANTIATE_TEST_SUITE_P(Installer, FindsThePlayer, testing::ValuesIn(FolderCases),
                         [](const testing::TestParamInfo<FolderCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- where the player reads its settings and lists its plug-ins --------------------------

enum class SettingsIn { PlayerFolder, AppData };

struct LayoutCase {
    const char* name;
    const char* pathsIni;        // paths.ini in the player's folder; none if null
    SettingsIn base;             // where `settingsFile` is
    const wchar_t* settingsFile; // the winamp.ini the player reads, under `base`
    bool settingsExist;          // false: the player has not run yet, so there is none
    const wchar_t* visDir;       // VISDir= (UTF-8), under the player's folder; none if null
    bool visFolderExists;        // the vis folder (VISDir's, else Plugins) is there
    const wchar_t* visFolder;    // where the player lists vis plug-ins, under its folder
};

// A fresh Winamp 5.x install keeps its settings per user ({26} is Application Data); a portable
// one beside the player; an old one, upgraded, has no paths.ini.
const char PerUser[] = "[Winamp]\r\ninidir={26}\\Winamp\r\n";
const LayoutCase LayoutCases[] = {
    {"PerUser", PerUser, SettingsIn::AppData, L"Winamp\\winamp.ini", true, nullptr, true,
     L"Plugins"},
    {"PerUserBeforeThePlayerFirstRan", PerUser, SettingsIn::AppData, L"Winamp\\winamp.ini", false,
     nullptr, true, L"Plugins"},
    {"PortableWithRelativeInidir", "[Winamp]\r\ninidir=.\\Profile\r\n", SettingsIn::PlayerFolder,
     L"Profile\\winamp.ini", true, nullptr, true, L"Plugins"},
    {"InifileNamingAnotherFile", "[Winamp]\r\ninifile=studio.ini\r\n", SettingsIn::PlayerFolder,
     L"studio.ini", true, nullptr, true, L"Plugins"},
    {"OlderLayoutWithoutPathsIni", nullptr, SettingsIn::PlayerFolder, L"winamp.ini", true, nullptr,
     true, L"Plugins"},
    {"Utf8CyrillicVisDirWithSpaces", PerUser, SettingsIn::AppData, L"Winamp\\winamp.ini", true,
     L"Плагины визуализации", true, L"Плагины визуализации"},
    {"VisDirNamingAMissingFolder", nullptr, SettingsIn::PlayerFolder, L"winamp.ini", true,
     L"Vis Plugins", false, L"Vis Plugins"},
    {"PluginsMadeWhenMissing", nullptr, SettingsIn::PlayerFolder, L"winamp.ini", true, nullptr,
     false, L"Plugins"},
};

// `ini` with `line` after its "[Winamp]\r\nutf8=1\r\n".
std::string WithLine(std::string ini, const std::string& line) {
    const std::string head = "[Winamp]\r\nutf8=1\r\n";
    EXPECT_EQ(ini.rfind(head, 0), 0u);
    return ini.insert(head.size(), line);
}

// What the installer writes into settings it creates.
const char ChosenOnly[] = "[Winamp]\r\nvisplugin_name=vis_quorvantis2.dll\r\nvisplugin_num=0\r\n"
                          "visplugin_autoexec=1\r\ndisvis=0\r\n";

class FollowsTheLayout : public InstallerTest, public testing::WithParamInterface<LayoutCase> {};

TEST_P(FollowsTheLayout, InstallsWherePlayerLooksAndUninstallsByteForByte) {
    const LayoutCase& c = GetParam();
    const fs::path player = root_ / L"Winamp";
    const fs::path settings =
        (c.base == SettingsIn::AppData ? appDataWinamp_.parent_path() : player) / c.settingsFile;
    std::string ini = PlayerIni, chosen = PlayerIniChosen;
    if (c.visDir != nullptr) {
        const std::string line = "VISDir=" + Utf8FromWide((player / c.visDir).wstring()) + "\r\n";
        ini = WithLine(ini, line);
        chosen = WithLine(chosen, line);
    }
    MakePlayer(player, "");
    fs::remove(player / L"winamp.ini");
    if (c.pathsIni != nullptr) {
        WriteBytes(player / L"paths.ini", c.pathsIni);
    }
    if (c.settingsExist) {
        WriteBytes(settings, ini);
    }
    const fs::path vis = player / c.visFolder;
    if (c.visFolderExists) {
        fs::create_directories(vis);
    } else {
        fs::remove_all(vis);
    }
    const Snapshot before = TakeSnapshot(player);

    ASSERT_EQ(RunSetup(player), ExitDone);
    ExpectInstalledIn(vis);
    EXPECT_EQ(ReadBytes(settings), c.settingsExist ? chosen : ChosenOnly) << Utf8(settings);
    ExpectNoTemporaryFileIn(settings.parent_path());
    // Nothing else in the player's folder changed, and no winamp.ini appeared where the player
    // does not read it.
    Snapshot after = TakeSnapshot(player);
    after.erase(fs::relative(vis / PluginFile, player).wstring());
    after.erase(fs::relative(vis / BandviewFile, player).wstring());
    after.erase(fs::relative(RegisteredUninstaller(), player).wstring());
    if (c.base == SettingsIn::PlayerFolder) {
        after.erase(fs::relative(settings, player).wstring());
    }
    Snapshot expected = before;
    if (c.base == SettingsIn::PlayerFolder) {
        expected.erase(fs::relative(settings, player).wstring());
    }
    EXPECT_EQ(Differences(expected, after), "");

    ASSERT_EQ(UninstallThroughEntry(), ExitDone);
    EXPECT_TRUE(Entries().empty());
    EXPECT_EQ(Differences(before, TakeSnapshot(player)), "");
    EXPECT_EQ(fs::exists(vis), c.visFolderExists) << Utf8(vis);
    if (c.settingsExist) {
        EXPECT_EQ(ReadBytes(settings), ini);
    } else {
        EXPECT_FALSE(fs::exists(settings.parent_path())) << Utf8(settings.parent_path());
    }
}

INSTANTIATE_TEST_SUITE_P(Installer, FollowsTheLayout, testing::ValuesIn(LayoutCases),
                         [](const testing::TestParamInfo<LayoutCase>& info) {
                             return std::string(info.param.name);
                         });

// The values of HKLM\`path` and the names of its keys, one line each: where a call whose
// arguments a value rewrote would write (a walk of all of HKLM\Software takes minutes under
// Wine).
std::map<std::wstring, std::string> RegistryUnder(const std::wstring& path) {
    std::map<std::wstring, std::string> values;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return values;
    }
    wchar_t name[16384];
    std::vector<BYTE> data(1 << 16);
    for (DWORD i = 0;; ++i) {
        DWORD nameSize = std::size(name), dataSize = static_cast<DWORD>(data.size()), type = 0;
        if (RegEnumValueW(key, i, name, &nameSize, nullptr, &type, data.data(), &dataSize) !=
            ERROR_SUCCESS) {
            break;
        }
        values[path + L"\\:" + name] =
            std::to_string(type) + ":" + std::string(data.begin(), data.begin() + dataSize);
    }
    for (DWORD i = 0;; ++i) {
        DWORD nameSize = std::size(name);
        if (RegEnumKeyExW(key, i, name, &nameSize, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            break;
        }
        values[path + L"\\" + name] = "key";
    }
    RegCloseKey(key);
    return values;
}

// HKLM\Software and its Uninstall key as RegistryUnder gives them.
std::map<std::wstring, std::string> SoftwareKeys() {
    std::map<std::wstring, std::string> keys = RegistryUnder(L"Software");
    keys.merge(RegistryUnder(UninstallRoot));
    return keys;
}

// The keys and values that differ, one a line; empty when none does.
std::string RegistryDifferences(const std::map<std::wstring, std::string>& before,
                                const std::map<std::wstring, std::string>& after) {
    std::string out;
    for (const auto& [name, value] : before) {
        const auto found = after.find(name);
        if (found == after.end() || found->second != value) {
            out += (found == after.end() ? "gone: " : "changed: ") + Utf8FromWide(name) + "\n";
        }
    }
    for (const auto& [name, value] : after) {
        if (before.count(name) == 0) {
            out += "new: " + Utf8FromWide(name) + "\n";
        }
    }
    return out;
}

// Settings that cannot be followed, or that name a path the installer must not use (one that
// would steer it into another program's file, a device, a path the player cannot load): the
// installer says why, with its own exit code, and writes nothing, neither a file outside the
// player's folders nor anything in the registry. <root> is the test's folder, which holds a
// batch file and a document of the user's besides the player; <vis250> a vis folder of 250
// characters in it.
struct UnresolvedCase {
    const char* name;
    std::string pathsIni; // paths.ini in the player's folder; empty: none
    std::string ini;      // winamp.ini beside Winamp.exe
    const char* cause;    // what the line on standard error says
};

const UnresolvedCase UnresolvedCases[] = {
    // Windows-1251 bytes without a utf8 line, which the player reads as UTF-8: not text there.
    {"AnsiVisDirWithoutUtf8Line", "", "[Winamp]\r\nVISDir=C:\\\xCF\xEB\xE0\xE3\xE8\xED\xFB\r\n",
     "VISDir is not UTF-8 text, though Winamp reads it as UTF-8"},
    {"InifileLongerThanAPath", "[Winamp]\r\ninifile=" + std::string(300, 'x') + "\r\n", PlayerIni,
     "inifile gives more than 259 characters"},
    // As a hostile user of a portable player's folder would write it, to rewrite a call that
    // pasted the value into its text.
    {"InifileThatWouldRewriteACall",
     "[Winamp]\r\ninifile=<root>\\H3\\victim.bat\", w \"Winamp\", w \"calc & rem=1\", "
     "w \"Software\") i .r0 ?cu\r\n",
     PlayerIni,
     "victim.bat\", w \"Winamp\", w \"calc & rem=1\", w \"Software\") i .r0 ?cu, which "
     "holds the character '\"' that Windows forbids in names"},
    {"InifileWithOneQuote", "[Winamp]\r\ninifile=a\"b.ini\r\n", PlayerIni,
     "a\"b.ini, which holds the character '\"' that Windows forbids in names"},
    {"VisDirWithOneQuote", "", "[Winamp]\r\nutf8=1\r\nVISDir=<root>\\report.doc\"\r\n",
     "VISDir gives <root>\\report.doc\", which holds the character '\"'"},
    {"InifileNamingADevice", "[Winamp]\r\ninifile=NUL\r\n", PlayerIni,
     "\\NUL, where NUL is the name of a device, not of a file or folder"},
    {"VisDirOf250Characters", "", "[Winamp]\r\nutf8=1\r\nVISDir=<vis250>\r\n",
     "VISDir gives <vis250>, where vis_quorvantis2.dll would have a path of 270 characters, more "
     "than the 259 Winamp can load"},
};

class RefusesUnresolved : public InstallerTest, public testing::WithParamInterface<UnresolvedCase> {
protected:
    std::string Filled(std::string text) {
        fs::path vis250 = root_;
        while (vis250.native().size() < 250) {
            vis250 /= std::wstring(std::min<std::size_t>(100, 249 - vis250.native().size()), L'v');
        }
        for (const auto& [place, path] :
             {std::pair<std::string, fs::path>{"<root>", root_}, {"<vis250>", vis250}}) {
            for (std::size_t at; (at = text.find(place)) != std::string::npos;) {
                text.replace(at, place.size(), Utf8(path));
            }
        }
        return text;
    }
};

TEST_P(RefusesUnresolved, SettingsAndWritesNothing) {
    const UnresolvedCase& c = GetParam();
    const fs::path player = MakePlayer(root_ / L"Winamp", Filled(c.ini));
    if (!c.pathsIni.empty()) {
        WriteBytes(player / L"paths.ini", Filled(c.pathsIni));
    }
    WriteBytes(root_ / L"H3" / L"victim.bat", "@echo the user's own\r\n");
    WriteBytes(root_ / L"report.doc", "the user's report");
    const Snapshot before = TakeSnapshot(root_);
    const auto registry = SoftwareKeys();

    const RunResult run = RunCapturing(SetupLine(player));
    EXPECT_EQ(run.code, ExitSettingsNotFound) << run.output;
    EXPECT_NE(run.output.find("Winamp's settings could not be found, so nothing was installed"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find(Filled(c.cause)), std::string::npos) << run.output;
    EXPECT_EQ(Differences(before, TakeSnapshot(root_)), "");
    EXPECT_EQ(RegistryDifferences(registry, SoftwareKeys()), "");
    EXPECT_TRUE(Entries().empty());
}

INSTANTIATE_TEST_SUITE_P(Installer, RefusesUnresolved, testing::ValuesIn(UnresolvedCases),
                         [](const testing::TestParamInfo<UnresolvedCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- rows of the layouts' table: the installer puts the plug-in where the player looks -----

std::string AsThePlayerReads(const fs::path& ini); // below, with the settings file's cases

class InstallsByTheLayout : public InstallerTest,
                            public testing::WithParamInterface<layouts::Layout> {};

// The row laid out and the installer run silently into its player's folder: the plug-in in the
// row's vis folder, correctly decoded; the row's settings file choosing it (made where the
// player has not run yet), a relative path of the player's said on standard error; and all of
// it given back by the uninstaller, byte for byte.
TEST_P(InstallsByTheLayout, WhereThePlayerLooksAndBack) {
    const layouts::Layout& row = GetParam();
    const testplayer::LaidOutLayout laid(row, root_, BinDir() / L"winamp_stub.exe",
                                         BinDir() / L"winamp_stub.exe");
    ASSERT_TRUE(laid.ok()) << "the row's files could not be laid out, or were there";
    const fs::path player = laid.Path("<player>");
    const fs::path ini = laid.Path(row.winampIni);
    const fs::path vis = laid.Path(row.visFolder);
    const std::string settingsBefore = row.settings != nullptr ? ReadBytes(ini) : "";

    const RunResult run = RunCapturing(SetupLine(player));
    ASSERT_EQ(run.code, ExitDone) << run.output;
    ExpectInstalledIn(vis);
    const std::string chosen = "visplugin_name=vis_quorvantis2.dll\nvisplugin_num=0\n"
                               "visplugin_autoexec=1\ndisvis=0\n";
    EXPECT_EQ(AsThePlayerReads(ini), chosen) << Utf8(ini);
    const std::string note = "paths.ini: inidir gives the relative path ";
    EXPECT_EQ(run.output.find(note) != std::string::npos,
              (row.relative & layouts::SettingsRelative) != 0)
        << run.output;

    ASSERT_EQ(UninstallThroughEntry(), ExitDone);
    EXPECT_FALSE(fs::exists(vis / PluginFile));
    if (row.settings != nullptr) {
        EXPECT_EQ(ReadBytes(ini), settingsBefore);
    } else {
        EXPECT_FALSE(fs::exists(ini));
    }
}

INSTANTIATE_TEST_SUITE_P(Installer, InstallsByTheLayout,
                         testing::ValuesIn(layouts::LayoutsNamed({
                             "Utf16PathsIniAndCyrillicSettingsWithoutUtf8",
                             "WinampProgramDir",
                             "DoublePercentWritesNothing",
                             "PortableWithRelativeInidirAndVisDir",
                         })),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- several players: an entry each ------------------------------------------------------

struct TwoPlayersCase {
    const char* name;
    bool firstUninstalledFirst;
};

const TwoPlayersCase TwoPlayersCases[] = {
    {"InTheOrderInstalled", true},
    {"InTheOtherOrder", false},
};

class TwoPlayers : public InstallerTest, public testing::WithParamInterface<TwoPlayersCase> {};

// A portable player and an older one: each uninstaller takes back its own install only.
TEST_P(TwoPlayers, EachUninstallerTakesBackItsOwnInstall) {
    const fs::path first = MakePlayer(root_ / L"Portable Winamp", "");
    fs::remove(first / L"winamp.ini");
    WriteBytes(first / L"paths.ini", "[Winamp]\r\ninidir=.\\Profile\r\n");
    WriteBytes(first / L"Profile" / L"winamp.ini", PlayerIni);
    const fs::path second = MakePlayer(root_ / L"Старый Winamp");
    const Snapshot firstBefore = TakeSnapshot(first), secondBefore = TakeSnapshot(second);

    ASSERT_EQ(RunSetup(first), ExitDone);
    ASSERT_EQ(RunSetup(second), ExitDone);
    ExpectInstalledIn(first / L"Plugins");
    ExpectInstalledIn(second / L"Plugins");
    EXPECT_EQ(Entries().size(), 2u);
    const std::wstring firstEntry = EntryOf(first / L"Plugins");
    EXPECT_NE(Utf8FromWide(
                  RegString(HKEY_LOCAL_MACHINE, firstEntry.c_str(), L"DisplayName").value_or(L""))
                  .find(Utf8(first)),
              std::string::npos);

    // The second install's shortcut is named for its folder as well.
    const fs::path firstShortcut = ShortcutOf(first / L"Plugins");
    const fs::path secondShortcut = ShortcutOf(second / L"Plugins");
    EXPECT_EQ(firstShortcut.filename().wstring(), L"Quorvantis bands.lnk");
    EXPECT_EQ(secondShortcut.filename().wstring(), L"Quorvantis bands (Старый Winamp).lnk");

    const bool firstGoesFirst = GetParam().firstUninstalledFirst;
    const fs::path gone = firstGoesFirst ? first : second, kept = firstGoesFirst ? second : first;
    ASSERT_EQ(UninstallThroughEntry(EntryOf(gone / L"Plugins")), ExitDone);
    EXPECT_FALSE(fs::exists(firstGoesFirst ? firstShortcut : secondShortcut));
    EXPECT_TRUE(fs::exists(firstGoesFirst ? secondShortcut : firstShortcut));
    EXPECT_EQ(Differences(firstGoesFirst ? firstBefore : secondBefore, TakeSnapshot(gone)), "");
    ExpectInstalledIn(kept / L"Plugins");
    EXPECT_EQ(ReadBytes(kept / (firstGoesFirst ? L"winamp.ini" : L"Profile\\winamp.ini")),
              PlayerIniChosen);

    ASSERT_EQ(UninstallThroughEntry(EntryOf(kept / L"Plugins")), ExitDone);
    EXPECT_FALSE(fs::exists(firstShortcut));
    EXPECT_FALSE(fs::exists(secondShortcut));
    EXPECT_EQ(Differences(firstBefore, TakeSnapshot(first)), "");
    EXPECT_EQ(Differences(secondBefore, TakeSnapshot(second)), "");
    EXPECT_TRUE(Entries().empty());
}

INSTANTIATE_TEST_SUITE_P(Installer, TwoPlayers, testing::ValuesIn(TwoPlayersCases),
                         [](const testing::TestParamInfo<TwoPlayersCase>& info) {
                             return std::string(info.param.name);
                         });

// Two players whose winamp.ini name one vis folder: an entry each, one plug-in file. Each
// uninstall takes back exactly its own player's settings and entry; the plug-in, bandview and
// the uninstaller stay while the other entry uses them.
class SharedVisFolder : public InstallerTest, public testing::WithParamInterface<TwoPlayersCase> {};

TEST_P(SharedVisFolder, EachUninstallTakesBackItsOwnPlayer) {
    const fs::path shared = root_ / L"Общие плагины";
    WriteBytes(shared / L"vis_milk2.dll", "MZ another visualization plug-in");
    const std::string line = "VISDir=" + Utf8(shared) + "\r\n";
    const std::string ini = WithLine(PlayerIni, line), chosen = WithLine(PlayerIniChosen, line);
    const fs::path first = MakePlayer(root_ / L"Winamp A", ini);
    const fs::path second = MakePlayer(root_ / L"Winamp B", ini);
    const Snapshot sharedBefore = TakeSnapshot(shared);
    ASSERT_EQ(RunSetup(first), ExitDone);
    ASSERT_EQ(RunSetup(second), ExitDone);
    ASSERT_EQ(Entries().size(), 2u);
    const std::wstring firstEntry = EntryOfPlayer(first), secondEntry = EntryOfPlayer(second);
    ASSERT_NE(firstEntry, L"");
    ASSERT_NE(secondEntry, L"");
    for (const std::wstring& entry : {firstEntry, secondEntry}) {
        EXPECT_EQ(
            Utf8FromWide(
                RegString(HKEY_LOCAL_MACHINE, entry.c_str(), L"InstallLocation").value_or(L"")),
            Utf8(shared));
    }
    const fs::path firstShortcut =
        RegString(HKEY_LOCAL_MACHINE, firstEntry.c_str(), L"Shortcut").value_or(L"");
    const fs::path secondShortcut =
        RegString(HKEY_LOCAL_MACHINE, secondEntry.c_str(), L"Shortcut").value_or(L"");
    EXPECT_NE(Utf8(firstShortcut), Utf8(secondShortcut));

    // The shared uninstaller started by hand, with no entry named: it cannot tell whose it is.
    const Snapshot installed[] = {TakeSnapshot(shared), TakeSnapshot(first), TakeSnapshot(second)};
    const RunResult unnamed = UninstallAsItsCopy(firstEntry, L" /S");
    EXPECT_EQ(unnamed.code, Exit(ExitCode::EntryNotNamed)) << unnamed.output;
    EXPECT_NE(unnamed.output.find("Nothing was removed: Several installs of Quorvantis_vis2 use " +
                                  Utf8(shared)),
              std::string::npos)
        << unnamed.output;
    EXPECT_EQ(Differences(installed[0], TakeSnapshot(shared)) +
                  Differences(installed[1], TakeSnapshot(first)) +
                  Differences(installed[2], TakeSnapshot(second)),
              "");
    EXPECT_EQ(Entries().size(), 2u);

    const bool firstGoesFirst = GetParam().firstUninstalledFirst;
    const fs::path gone = firstGoesFirst ? first : second, kept = firstGoesFirst ? second : first;
    const std::wstring goneEntry = firstGoesFirst ? firstEntry : secondEntry;
    const std::wstring keptEntry = firstGoesFirst ? secondEntry : firstEntry;
    ASSERT_EQ(UninstallThroughEntry(goneEntry), ExitDone);
    EXPECT_EQ(ReadBytes(gone / L"winamp.ini"), ini);
    EXPECT_EQ(ReadBytes(kept / L"winamp.ini"), chosen);
    EXPECT_EQ(Entries(), std::vector<std::wstring>{keptEntry});
    EXPECT_FALSE(fs::exists(firstGoesFirst ? firstShortcut : secondShortcut));
    ExpectInstalledIn(shared);

    ASSERT_EQ(UninstallThroughEntry(keptEntry), ExitDone);
    EXPECT_EQ(ReadBytes(kept / L"winamp.ini"), ini);
    EXPECT_TRUE(Entries().empty());
    EXPECT_FALSE(fs::exists(firstShortcut));
    EXPECT_FALSE(fs::exists(secondShortcut));
    EXPECT_EQ(Differences(sharedBefore, TakeSnapshot(shared)), "");
}

INSTANTIATE_TEST_SUITE_P(Installer, SharedVisFolder, testing::ValuesIn(TwoPlayersCases),
                         [](const testing::TestParamInfo<TwoPlayersCase>& info) {
                             return std::string(info.param.name);
                         });

// What a killed install left under the temporary names goes with the next run.
TEST_F(InstallerTest, RemovesWhatAKilledInstallLeft) {
    const fs::path player = MakePlayer(root_ / L"Winamp");
    const fs::path leftovers[] = {
        player / L"winamp.ini.quorvantis-0badf00d.new",
        player / L"Plugins" / (std::wstring(PluginFile) + L".quorvantis-12345678.new"),
    };
    for (const fs::path& leftover : leftovers) {
        WriteBytes(leftover, "half a file");
    }

    ASSERT_EQ(RunSetup(player), ExitDone);
    for (const fs::path& leftover : leftovers) {
        EXPECT_FALSE(fs::exists(leftover)) << Utf8(leftover);
    }
    ExpectInstalledIn(player / L"Plugins");
    EXPECT_EQ(ReadBytes(player / L"winamp.ini"), PlayerIniChosen);
}

// ---- a full drive at each of the installer's writes -----------------------------------------

std::string EarlierPlugin(const std::string& built); // below, with the earlier installs

enum class FullAt { Plugin, Uninstaller, Settings };

struct FullDriveCase {
    const char* name;
    FullAt at;
    int exit;
    const char* says; // before the cause
};

const FullDriveCase FullDriveCases[] = {
    {"AtThePlugin", FullAt::Plugin, ExitPluginNotWritten, "The plug-in could not be put into "},
    {"AtTheUninstaller", FullAt::Uninstaller, ExitNotRegistered,
     "The uninstaller or its entry could not be written: "},
    {"AtTheSettings", FullAt::Settings, ExitSettingsNotWritten,
     "Winamp's settings were not changed: "},
};

// A winamp.ini of the player's, some 300 KB of its own sections.
std::string LargePlayerIni() {
    std::string ini = std::string(PlayerIni) + "\r\n";
    for (int i = 0; ini.size() < 300000; ++i) {
        ini += "[section " + std::to_string(i) + "]\r\nkey=a value of the player's own\r\n";
    }
    return ini;
}

class FullDrive : public InstallerTest, public testing::WithParamInterface<FullDriveCase> {};

// The file at the write's target stays whole, no temporary file is left, and the installer
// stops with its code and says that the disk is full.
TEST_P(FullDrive, LeavesTheTargetWhole) {
    const FullDriveCase& c = GetParam();
    SmallDrive drive;
    ASSERT_FALSE(drive.folder().empty());
    const fs::path vis = drive.folder() / L"Vis", settings = drive.folder() / L"Settings";
    fs::path target;
    std::string ini = PlayerIni;
    const fs::path player = root_ / L"Winamp";
    switch (c.at) {
    case FullAt::Plugin:
    case FullAt::Uninstaller:
        ini = WithLine(ini, "VISDir=" + Utf8(vis) + "\r\n");
        MakePlayer(player, ini);
        target = vis / (c.at == FullAt::Plugin ? PluginFile : L"Quorvantis_vis2-uninstall.exe");
        WriteBytes(target,
                   c.at == FullAt::Plugin ? EarlierPlugin(plugin_) : "MZ an earlier uninstaller");
        break;
    case FullAt::Settings:
        ini = LargePlayerIni();
        MakePlayer(player, "");
        fs::remove(player / L"winamp.ini");
        WriteBytes(player / L"paths.ini", "[Winamp]\r\ninidir=" + Utf8(settings) + "\r\n");
        target = settings / L"Winamp.ini"; // as the player names it
        WriteBytes(target, ini);
        break;
    }
    const std::string targetBefore = ReadBytes(target);
    const Snapshot playerBefore = TakeSnapshot(player);
    // Room for the plug-in (11,776 bytes) but not for the uninstaller or the settings file.
    ASSERT_TRUE(drive.LeaveFree(c.at == FullAt::Plugin ? 8 * 1024 : 64 * 1024));

    const RunResult run = RunCapturing(SetupLine(player));
    EXPECT_EQ(run.code, c.exit) << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(Utf8(target) + " could not be written whole: the disk is full"),
              std::string::npos)
        << run.output;
    EXPECT_TRUE(ReadBytes(target) == targetBefore) << Utf8(target) << " changed";
    ExpectNoTemporaryFileIn(target.parent_path());
    if (c.at != FullAt::Settings) {
        EXPECT_EQ(Differences(playerBefore, TakeSnapshot(player)), "");
        EXPECT_TRUE(Entries().empty());
    } else {
        ExpectInstalledIn(player / L"Plugins");
        ASSERT_EQ(UninstallThroughEntry(), ExitDone);
        EXPECT_TRUE(ReadBytes(target) == targetBefore) << Utf8(target) << " changed";
    }
}

INSTANTIATE_TEST_SUITE_P(Installer, FullDrive, testing::ValuesIn(FullDriveCases),
                         [](const testing::TestParamInfo<FullDriveCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- over an earlier install --------------------------------------------------------------

// The plug-in of an earlier version: the built DLL with bytes after its image, which Windows
// ignores, so that it still loads and its content differs.
std::string EarlierPlugin(const std::string& built) {
    return built + "an earlier version";
}

TEST_F(InstallerTest, ReplacesAnEarlierInstallAndKeepsTheFirstRecordOfTheSettings) {
    const fs::path player = MakePlayer(root_ / L"Winamp");
    ASSERT_EQ(RunSetup(player), ExitDone);
    WriteBytes(player / L"Plugins" / PluginFile, EarlierPlugin(plugin_));

    ASSERT_EQ(RunSetup(player), ExitDone);
    ExpectInstalledIn(player / L"Plugins");
    EXPECT_EQ(ReadBytes(player / L"winamp.ini"), PlayerIniChosen);
    // What the first install found is what the uninstaller gives back.
    ASSERT_EQ(UninstallThroughEntry(), ExitDone);
    EXPECT_EQ(ReadBytes(player / L"winamp.ini"), PlayerIni);
}

// A read-only plug-in file is left as it is, whatever the system would let the installer do.
TEST_F(InstallerTest, LeavesAReadOnlyPluginAsItIsAndFails) {
    const fs::path player = MakePlayer(root_ / L"Winamp");
    const fs::path installed = player / L"Plugins" / PluginFile;
    WriteBytes(installed, EarlierPlugin(plugin_));
    ASSERT_TRUE(SetFileAttributesW(installed.c_str(), FILE_ATTRIBUTE_READONLY));
    const DWORD attributes = GetFileAttributesW(installed.c_str());
    const Snapshot before = TakeSnapshot(player);

    EXPECT_EQ(RunSetup(player), ExitPluginInUse);
    EXPECT_EQ(Differences(before, TakeSnapshot(player)), "");
    EXPECT_EQ(GetFileAttributesW(installed.c_str()), attributes);
    EXPECT_TRUE(Entries().empty());
    SetFileAttributesW(installed.c_str(), FILE_ATTRIBUTE_NORMAL); // for the folder's removal
}

// ---- the player running --------------------------------------------------------------------

// Silent, it stops at the settings with its code and says so, and what to do, in one line.
TEST_F(InstallerTest, WithThePlayerRunningInstallsAndLeavesItsSettings) {
    const fs::path player = MakePlayer(root_ / L"Winamp");
    ChildProcess winamp(CommandLine({(player / L"Winamp.exe").wstring()}));
    ASSERT_TRUE(winamp.started());

    const RunResult run = RunCapturing(SetupLine(player));
    EXPECT_EQ(run.code, ExitPlayerRunning) << run.output;
    EXPECT_NE(run.output.find("Winamp is running, so its settings were left as they are: to have "
                              "the plug-in start whenever music plays, close Winamp and run Setup "
                              "again.\n"),
              std::string::npos)
        << run.output;
    ExpectInstalledIn(player / L"Plugins");
    EXPECT_EQ(ReadBytes(player / L"winamp.ini"), PlayerIni);
}

// ---- uninstalling --------------------------------------------------------------------------

TEST_F(InstallerTest, UninstallThroughItsEntryRemovesExactlyWhatItInstalled) {
    const fs::path player = MakePlayer(root_ / L"Мой Winamp");
    const Snapshot before = TakeSnapshot(player);
    ASSERT_EQ(RunSetup(player), ExitDone);
    const fs::path uninstaller = RegisteredUninstaller();
    ASSERT_TRUE(fs::exists(uninstaller));
    const fs::path shortcut = ShortcutOf(player / L"Plugins");
    ASSERT_TRUE(fs::exists(shortcut)) << Utf8(shortcut);
    EXPECT_EQ(shortcut.filename().wstring(), L"Quorvantis bands.lnk"); // the only install

    ASSERT_EQ(UninstallThroughEntry(), ExitDone);
    EXPECT_FALSE(fs::exists(uninstaller));
    EXPECT_FALSE(fs::exists(shortcut));
    EXPECT_TRUE(Entries().empty());
    // The plug-in gone; the player's files, other plug-ins and settings as they were, byte for
    // byte: the four values back as before, the key that was missing missing again.
    EXPECT_EQ(Differences(before, TakeSnapshot(player)), "");
}

// bandview is a component: on by default, left out with /NOBANDVIEW (and then neither it nor
// its shortcut is written, and a bandview.exe of the user's own, from the zip, stays); the size
// Programs shows is that of the files written, and the uninstall takes exactly those away.
struct ComponentCase {
    const char* name;
    const wchar_t* options;
    bool bandview;     // installed
    bool usersOwnFile; // a bandview.exe of the user's is in the vis folder before
};

const ComponentCase ComponentCases[] = {
    {"WithBandviewByDefault", L"", true, false},
    {"WithoutBandviewWhenLeftOut", L"/NOBANDVIEW", false, false},
    {"WithoutBandviewTheUsersOwnStays", L"/NOBANDVIEW", false, true},
};

class Components : public InstallerTest, public testing::WithParamInterface<ComponentCase> {};

TEST_P(Components, SizeInProgramsIsWhatWasWrittenAndUninstallTakesExactlyThat) {
    const ComponentCase& c = GetParam();
    const fs::path player = MakePlayer(root_ / L"Winamp");
    const fs::path vis = player / L"Plugins";
    if (c.usersOwnFile) {
        WriteBytes(vis / BandviewFile, "MZ the user's own bandview, from the zip");
    }
    const Snapshot before = TakeSnapshot(player);

    ASSERT_EQ(RunToTheEnd(SetupLine(player, c.options)), ExitDone);
    const std::wstring entry = TheEntry();
    const fs::path shortcut = CommonPrograms() / L"Quorvantis bands.lnk";
    EXPECT_EQ(fs::exists(shortcut), c.bandview) << Utf8(shortcut);
    EXPECT_EQ(ReadBytes(vis / BandviewFile) == bandview_, c.bandview);
    std::uintmax_t written =
        fs::file_size(vis / PluginFile) + fs::file_size(RegisteredUninstaller(entry));
    if (c.bandview) {
        written += fs::file_size(vis / BandviewFile);
    }
    // Windows reads EstimatedSize in KiB.
    const double shown =
        1024.0 * RegNumber(HKEY_LOCAL_MACHINE, entry, L"EstimatedSize").value_or(0);
    EXPECT_NEAR(shown, static_cast<double>(written), 0.1 * static_cast<double>(written))
        << "EstimatedSize " << shown / 1024 << " KiB for " << written << " bytes written";

    ASSERT_EQ(UninstallThroughEntry(entry), ExitDone);
    EXPECT_FALSE(fs::exists(shortcut)) << Utf8(shortcut);
    EXPECT_TRUE(Entries().empty());
    EXPECT_EQ(Differences(before, TakeSnapshot(player)), "");
}

INSTANTIATE_TEST_SUITE_P(Installer, Components, testing::ValuesIn(ComponentCases),
                         [](const testing::TestParamInfo<ComponentCase>& info) {
                             return std::string(info.param.name);
                         });

// The uninstaller's last words (its finish page, and a silent run's line) say what became of
// the player's settings: which plug-in is chosen again, or why nothing was put back.
enum class Since { Nothing, AnotherChosen, SettingsGone };

struct LastWordsCase {
    const char* name;
    std::string ini;    // the player's winamp.ini before the install
    bool playerRunning; // at the install, so that it left the settings alone
    Since since;        // what happened between the install and the uninstall
    const char* says;   // <ini> is the settings file's path
};

const LastWordsCase LastWordsCases[] = {
    {"NamesThePluginChosenAgain", PlayerIni, false, Since::Nothing,
     "Winamp's settings were put back as they were before the install: its visualization "
     "plug-in is vis_milk2.dll again (in <ini>)."},
    {"SaysNoneIsChosenAsBefore", "[Winamp]\r\nutf8=1\r\n", false, Since::Nothing,
     "Winamp's settings were put back as they were before the install: no visualization "
     "plug-in is chosen, as before (in <ini>)."},
    {"KeepsAChoiceMadeSince", PlayerIni, false, Since::AnotherChosen,
     "Winamp's settings were left as they are: another visualization plug-in has been chosen in "
     "Winamp since the install (in <ini>)."},
    {"FindsTheSettingsGone", PlayerIni, false, Since::SettingsGone,
     "Winamp's settings file <ini> is no longer there, so there was nothing to put back."},
    {"HadNothingToPutBack", PlayerIni, true, Since::Nothing,
     "Setup did not change Winamp's settings, so there was nothing to put back."},
};

class UninstallerLastWords : public InstallerTest,
                             public testing::WithParamInterface<LastWordsCase> {};

TEST_P(UninstallerLastWords, SayWhatBecameOfTheSettings) {
    const LastWordsCase& c = GetParam();
    const fs::path player = MakePlayer(root_ / L"Winamp", c.ini);
    const fs::path ini = player / L"Winamp.ini"; // as the player names it
    {
        std::optional<ChildProcess> winamp;
        if (c.playerRunning) {
            winamp.emplace(CommandLine({(player / L"Winamp.exe").wstring()}));
            ASSERT_TRUE(winamp->started());
        }
        ASSERT_EQ(RunSetup(player), c.playerRunning ? ExitPlayerRunning : ExitDone);
    }
    switch (c.since) {
    case Since::Nothing:
        break;
    case Since::AnotherChosen:
        WriteBytes(ini, std::regex_replace(ReadBytes(ini), std::regex("vis_quorvantis2\\.dll"),
                                           "vis_avs.dll"));
        break;
    case Since::SettingsGone:
        fs::remove(ini);
        break;
    }

    const RunResult run = UninstallAsItsCopy(TheEntry());
    EXPECT_EQ(run.code, ExitDone) << run.output;
    std::string says = c.says;
    if (const std::size_t at = says.find("<ini>"); at != std::string::npos) {
        says.replace(at, 5, Utf8(ini));
    }
    EXPECT_NE(run.output.find(says + "\n"), std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P(Installer, UninstallerLastWords, testing::ValuesIn(LastWordsCases),
                         [](const testing::TestParamInfo<LastWordsCase>& info) {
                             return std::string(info.param.name);
                         });

// The four keys are one choice: once the user has picked another plug-in in the player, all
// four stay as the user left them, also those the user did not touch, so that the other
// plug-in still starts on play.
TEST_F(InstallerTest, UninstallKeepsAChoiceTheUserMadeSince) {
    const fs::path player = MakePlayer(root_ / L"Winamp");
    ASSERT_EQ(RunSetup(player), ExitDone);
    // The user then picks another plug-in in the player, which writes its choice back.
    std::string ini = ReadBytes(player / L"winamp.ini");
    const std::string ours = "visplugin_name=vis_quorvantis2.dll";
    ASSERT_NE(ini.find(ours), std::string::npos);
    ini.replace(ini.find(ours), ours.size(), "visplugin_name=vis_avs.dll");
    WriteBytes(player / L"winamp.ini", ini);

    ASSERT_EQ(UninstallThroughEntry(), ExitDone);
    EXPECT_EQ(ReadBytes(player / L"winamp.ini"), ini);
    EXPECT_FALSE(fs::exists(player / L"Plugins" / PluginFile));
    EXPECT_TRUE(Entries().empty());
}

TEST_F(InstallerTest, UninstallRemovesThePluginsFolderItMade) {
    const fs::path player = MakePlayer(root_ / L"Winamp");
    fs::remove_all(player / L"Plugins");
    const Snapshot before = TakeSnapshot(player);
    ASSERT_EQ(RunSetup(player), ExitDone);
    ASSERT_TRUE(fs::exists(player / L"Plugins" / PluginFile));

    ASSERT_EQ(UninstallThroughEntry(), ExitDone);
    EXPECT_FALSE(fs::exists(player / L"Plugins"));
    EXPECT_EQ(Differences(before, TakeSnapshot(player)), "");
}

// An uninstall that cannot give the settings back leaves everything as it was (the plug-in, the
// uninstaller, the entry and its record), says why and what to do, and finishes when run again.
TEST_F(InstallerTest, UninstallWithThePlayerRunningLeavesEverythingUntilItCloses) {
    const fs::path player = MakePlayer(root_ / L"Winamp");
    ASSERT_EQ(RunSetup(player), ExitDone);
    const Snapshot installed = TakeSnapshot(player);
    const std::wstring entry = TheEntry();
    {
        ChildProcess winamp(CommandLine({(player / L"Winamp.exe").wstring()}));
        ASSERT_TRUE(winamp.started());
        const RunResult run = UninstallAsItsCopy(entry);
        EXPECT_EQ(run.code, ExitPlayerRunning) << run.output;
        EXPECT_NE(run.output.find("Winamp is running, so nothing was removed"), std::string::npos)
            << run.output;
        EXPECT_EQ(Differences(installed, TakeSnapshot(player)), "");
        EXPECT_EQ(Entries(), std::vector<std::wstring>{entry});
    }
    ASSERT_EQ(UninstallThroughEntry(entry), ExitDone);
    EXPECT_EQ(ReadBytes(player / L"winamp.ini"), PlayerIni);
    EXPECT_TRUE(Entries().empty());
}

// winamp.ini that the uninstaller cannot write while it runs: nothing is removed; once the file
// can be written, the uninstall gives it back byte for byte.
enum class Blocked { Locked, ReadOnly };

struct BlockedCase {
    const char* name;
    Blocked by;
    int exit;
    const char* cause;
};

const BlockedCase BlockedCases[] = {
    {"LockedByAnotherProgram", Blocked::Locked, ExitSettingsNotWritten,
     "is in use by another program"},
    {"ReadOnly", Blocked::ReadOnly, ExitSettingsReadOnly, "is read-only"},
};

class UninstallBlocked : public InstallerTest, public testing::WithParamInterface<BlockedCase> {};

TEST_P(UninstallBlocked, LeavesEverythingAndFinishesOnceTheSettingsCanBeWritten) {
    const BlockedCase& c = GetParam();
    const fs::path player = MakePlayer(root_ / L"Winamp");
    const Snapshot before = TakeSnapshot(player);
    ASSERT_EQ(RunSetup(player), ExitDone);
    const Snapshot installed = TakeSnapshot(player);
    const std::wstring entry = TheEntry();
    const fs::path ini = player / L"winamp.ini";
    {
        HANDLE lock = INVALID_HANDLE_VALUE;
        if (c.by == Blocked::Locked) {
            lock = CreateFileW(ini.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
            ASSERT_NE(lock, INVALID_HANDLE_VALUE);
        } else {
            ASSERT_TRUE(SetFileAttributesW(ini.c_str(), FILE_ATTRIBUTE_READONLY));
        }
        const RunResult run = UninstallAsItsCopy(entry);
        if (lock != INVALID_HANDLE_VALUE) {
            CloseHandle(lock);
        }
        SetFileAttributesW(ini.c_str(), FILE_ATTRIBUTE_NORMAL);
        EXPECT_EQ(run.code, c.exit) << run.output;
        EXPECT_NE(run.output.find("Winamp's settings could not be given back, so nothing was "
                                  "removed: " +
                                  Utf8(player / L"Winamp.ini") + " " + c.cause),
                  std::string::npos)
            << run.output;
        EXPECT_NE(run.output.find("Run the uninstaller again once the file can be written."),
                  std::string::npos)
            << run.output;
    }
    EXPECT_EQ(Differences(installed, TakeSnapshot(player)), "");
    EXPECT_EQ(Entries(), std::vector<std::wstring>{entry});
    EXPECT_TRUE(fs::exists(ShortcutOf(player / L"Plugins")));

    ASSERT_EQ(UninstallThroughEntry(entry), ExitDone);
    EXPECT_EQ(Differences(before, TakeSnapshot(player)), "");
    EXPECT_TRUE(Entries().empty());
}

INSTANTIATE_TEST_SUITE_P(Installer, UninstallBlocked, testing::ValuesIn(BlockedCases),
                         [](const testing::TestParamInfo<BlockedCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- winamp.ini as users have it: its bytes, its attributes, a link ------------------------

// Linked: to a winamp.ini elsewhere, which the installer edits; LinkedToAnotherName: to a file
// of another name, which it must not.
enum class IniIs { Plain, ReadOnly, Hidden, Linked, LinkedToAnotherName, Folder, Locked };

struct SettingsFileCase {
    const char* name;
    std::string ini; // winamp.ini beside Winamp.exe (the older layout)
    IniIs is;
    int exit;          // of the install; the uninstall gives 0
    const char* after; // winamp.ini after the install; null: as it was
    const char* cause; // what the installer's line on standard error says; null: nothing
};

// A UTF-8 file whose lines of the four keys hold quotes, blanks around the value, Cyrillic
// letters and a value of 2,000 characters: every byte comes back.
const std::string LongValue(2000, 'x');
const SettingsFileCase SettingsFileCases[] = {
    {"CrLineEnds", "[Winamp]\rutf8=1\rvisplugin_name=vis_milk2.dll\rdisvis=1\r", IniIs::Plain,
     ExitDone,
     "[Winamp]\rutf8=1\rvisplugin_name=vis_quorvantis2.dll\rdisvis=0\rvisplugin_num=0\r"
     "visplugin_autoexec=1\r",
     nullptr},
    {"Utf8QuotesBlanksAndALongValue",
     "[Winamp]\r\nutf8=1\r\nvisplugin_name= \"Плагин «ёлка».dll\"  \r\nvisplugin_num='1' \r\n"
     "visplugin_autoexec=0\t\r\ndisvis=" +
         LongValue + "\r\n[gen_ml]\r\nx=1\r\n",
     IniIs::Plain, ExitDone,
     "[Winamp]\r\nutf8=1\r\nvisplugin_name= vis_quorvantis2.dll  \r\nvisplugin_num=0 \r\n"
     "visplugin_autoexec=1\t\r\ndisvis=0\r\n[gen_ml]\r\nx=1\r\n",
     nullptr},
    {"NoWinampSectionAndNoLineEndAtTheEnd", "[in_mp3]\r\nmax_bufsize_k=128", IniIs::Plain, ExitDone,
     "[in_mp3]\r\nmax_bufsize_k=128\r\n[Winamp]\r\nvisplugin_name=vis_quorvantis2.dll\r\n"
     "visplugin_num=0\r\nvisplugin_autoexec=1\r\ndisvis=0",
     nullptr},
    {"ReadOnly", PlayerIni, IniIs::ReadOnly, ExitSettingsReadOnly, nullptr, "is read-only"},
    {"Hidden", PlayerIni, IniIs::Hidden, ExitDone, PlayerIniChosen, nullptr},
    {"LinkedElsewhere", PlayerIni, IniIs::Linked, ExitDone, PlayerIniChosen, nullptr},
    {"LinkedToAFileOfAnotherName", PlayerIni, IniIs::LinkedToAnotherName, ExitSettingsNotWritten,
     nullptr, "is a link to another file"},
    {"Utf16", std::string("\xFF\xFE[\0W\0i\0n\0a\0m\0p\0]\0", 18), IniIs::Plain,
     ExitSettingsNotWritten, nullptr, "is UTF-16 text"},
    {"AFolder", "", IniIs::Folder, ExitSettingsNotWritten, nullptr, "is a folder, not a file"},
    {"LockedByAnotherProgram", PlayerIni, IniIs::Locked, ExitSettingsNotWritten, nullptr,
     "is in use by another program"},
};

// What the player reads from the file: the four values, through the profile functions.
std::string AsThePlayerReads(const fs::path& ini) {
    std::string values;
    for (const wchar_t* key :
         {L"visplugin_name", L"visplugin_num", L"visplugin_autoexec", L"disvis"}) {
        wchar_t value[64];
        GetPrivateProfileStringW(L"Winamp", key, L"(none)", value, 64, ini.c_str());
        values += Utf8FromWide(key) + "=" + Utf8FromWide(value) + "\n";
    }
    return values;
}

class KeepsTheSettingsFile : public InstallerTest,
                             public testing::WithParamInterface<SettingsFileCase> {};

TEST_P(KeepsTheSettingsFile, AsItIsAndGivesItBackByteForByte) {
    const SettingsFileCase& c = GetParam();
    const fs::path player = MakePlayer(root_ / L"Winamp");
    const fs::path ini = player / L"winamp.ini";
    fs::path file = ini; // where the bytes are
    fs::remove(ini);
    if (c.is == IniIs::Folder) {
        fs::create_directories(ini);
    } else if (c.is == IniIs::Linked || c.is == IniIs::LinkedToAnotherName) {
        file = root_ / L"Настройки где-то ещё" /
               (c.is == IniIs::Linked ? L"winamp.ini" : L"system.ini");
        WriteBytes(file, c.ini);
        ASSERT_TRUE(MakeUnixLink(ini, file));
    } else {
        WriteBytes(ini, c.ini);
    }
    if (c.is == IniIs::ReadOnly || c.is == IniIs::Hidden) {
        ASSERT_TRUE(SetFileAttributesW(ini.c_str(), c.is == IniIs::ReadOnly
                                                        ? FILE_ATTRIBUTE_READONLY
                                                        : FILE_ATTRIBUTE_HIDDEN));
    }
    const DWORD attributes = GetFileAttributesW(file.c_str());
    const Snapshot before = TakeSnapshot(player);

    RunResult run;
    {
        const OwnedHandle lock(c.is == IniIs::Locked
                                   ? CreateFileW(ini.c_str(), GENERIC_READ, 0, nullptr,
                                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)
                                   : nullptr);
        ASSERT_EQ(static_cast<bool>(lock), c.is == IniIs::Locked);
        run = RunCapturing(SetupLine(player));
    }
    EXPECT_EQ(run.code, c.exit) << run.output;
    ExpectInstalledIn(player / L"Plugins");
    if (c.is != IniIs::Folder) {
        EXPECT_EQ(ReadBytes(file), c.after != nullptr ? std::string(c.after) : c.ini);
        EXPECT_EQ(GetFileAttributesW(file.c_str()), attributes);
    }
    if (c.after != nullptr) {
        EXPECT_EQ(AsThePlayerReads(ini), "visplugin_name=vis_quorvantis2.dll\nvisplugin_num=0\n"
                                         "visplugin_autoexec=1\ndisvis=0\n");
    }
    if (c.cause != nullptr) {
        // The file as the player names it, whatever the case of its name here.
        const std::string named = Utf8(player / L"Winamp.ini");
        EXPECT_NE(run.output.find(named + " " + c.cause), std::string::npos) << run.output;
    }
    if (c.is == IniIs::Linked || c.is == IniIs::LinkedToAnotherName) {
        EXPECT_TRUE(LeadsElsewhere(ini)) << "the link became a file";
    }

    ASSERT_EQ(UninstallThroughEntry(), ExitDone);
    EXPECT_EQ(Differences(before, TakeSnapshot(player)), "");
    if (c.is != IniIs::Folder) {
        EXPECT_EQ(ReadBytes(file), c.ini);
        EXPECT_EQ(GetFileAttributesW(file.c_str()), attributes);
    }
    SetFileAttributesW(ini.c_str(), FILE_ATTRIBUTE_NORMAL); // for the folder's removal
}

INSTANTIATE_TEST_SUITE_P(Installer, KeepsTheSettingsFile, testing::ValuesIn(SettingsFileCases),
                         [](const testing::TestParamInfo<SettingsFileCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- links planted where the installer writes -------------------------------------------

struct PlantedLinkCase {
    const char* name;
    const wchar_t* at; // under the player's folder
    int exit;
};

// The fixed temporary names of earlier versions, and the names the installer puts files at.
const PlantedLinkCase PlantedLinkCases[] = {
    {"AtTheOldSettingsTemporaryName", L"winamp.ini.quorvantis-new", ExitDone},
    {"AtTheOldPluginTemporaryName", L"Plugins\\Quorvantis_vis2-setup.tmp", ExitDone},
    {"AtThePluginsName", L"Plugins\\vis_quorvantis2.dll", ExitPluginIsLink},
    {"AtTheUninstallersName", L"Plugins\\Quorvantis_vis2-uninstall.exe", ExitNotRegistered},
};

class WritesThroughNoLink : public InstallerTest,
                            public testing::WithParamInterface<PlantedLinkCase> {};

TEST_P(WritesThroughNoLink, PlantedAtANameItUses) {
    const PlantedLinkCase& c = GetParam();
    const fs::path player = MakePlayer(root_ / L"Winamp");
    const fs::path target = root_ / L"Чужой файл.txt";
    WriteBytes(target, "what a link leads to");
    ASSERT_TRUE(MakeUnixLink(player / c.at, target));
    const Snapshot before = TakeSnapshot(player);

    const RunResult run = RunCapturing(SetupLine(player));
    EXPECT_EQ(run.code, c.exit) << run.output;
    EXPECT_EQ(ReadBytes(target), "what a link leads to");
    EXPECT_TRUE(LeadsElsewhere(player / c.at)) << Utf8(player / c.at);
    if (c.exit == ExitDone) {
        EXPECT_EQ(ReadBytes(player / L"winamp.ini"), PlayerIniChosen);
    } else {
        EXPECT_NE(run.output.find("is a link to another file"), std::string::npos) << run.output;
        EXPECT_EQ(ReadBytes(player / L"winamp.ini"), PlayerIni);
    }
    if (c.exit == ExitPluginIsLink) {
        EXPECT_EQ(Differences(before, TakeSnapshot(player)), "");
        EXPECT_TRUE(Entries().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Installer, WritesThroughNoLink, testing::ValuesIn(PlantedLinkCases),
                         [](const testing::TestParamInfo<PlantedLinkCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- folders only where the user or the player put them ----------------------------------

// A /D= as users write it, the test's own folder in place of <root>; what its line says.
struct RefusedFolderCase {
    const char* name;
    const wchar_t* option; // after "setup.exe /S"
    const char* says;
};

const RefusedFolderCase RefusedFolderCases[] = {
    {"QuotedWholeOption", L" \"/D=<root>\\WA2\"", "it is quoted"},
    {"QuotedFolder", L" /D=\"<root>\\WA2\"", "it is quoted"},
    {"Relative", L" /D=WA2", "it is not a full path"},
    {"ForwardSlashes", L" /D=<root/>/WA2", "write the folder with backslashes: /D="},
    {"OptionsAfterIt", L" /D=<root>\\WA2 /NCRC", "/D= must be the last option"},
    {"DriveRoot", L" /D=C:\\", "it is a drive's root"},
    {"Lowercase", L" /d=<root>\\WA2", "in capitals: /D="},
    {"FolderWithoutWinampExe", L" /D=<root>\\Empty", "There is no Winamp.exe in "},
    {"MissingFolder", L" /D=<root>\\New Player", "There is no Winamp.exe in "},
};

class RefusesTheFolder : public InstallerTest,
                         public testing::WithParamInterface<RefusedFolderCase> {};

// With players where the installer would go instead (the fallback, $PROGRAMFILES\Winamp, and
// the one HKCU records) and at the folder meant: none of them changes, nothing is made.
TEST_P(RefusesTheFolder, AndChangesNoPlayer) {
    const RefusedFolderCase& c = GetParam();
    MakePlayer(programFilesWinamp_);
    const fs::path recorded = MakePlayer(root_ / L"Recorded Winamp");
    SetRegString(HKEY_CURRENT_USER, WinampKey, nullptr, recorded.wstring());
    MakePlayer(root_ / L"WA2");
    fs::create_directories(root_ / L"Empty");
    std::wstring option = c.option;
    std::wstring slashed = root_.wstring();
    std::replace(slashed.begin(), slashed.end(), L'\\', L'/');
    for (const auto& [place, path] :
         {std::pair<std::wstring, std::wstring>{L"<root>", root_}, {L"<root/>", slashed}}) {
        for (std::size_t at; (at = option.find(place)) != std::wstring::npos;) {
            option.replace(at, place.size(), path);
        }
    }
    const Snapshot before = TakeSnapshot(root_), fallback = TakeSnapshot(programFilesWinamp_);

    const RunResult run = RunCapturing(CommandLine({SetupExe().wstring(), L"/S"}) + option);
    EXPECT_EQ(run.code, ExitFolderNotTaken) << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Nothing was installed."), std::string::npos) << run.output;
    EXPECT_EQ(Differences(before, TakeSnapshot(root_)), "");
    EXPECT_EQ(Differences(fallback, TakeSnapshot(programFilesWinamp_)), "");
    EXPECT_FALSE(fs::exists(root_ / L"New Player"));
    EXPECT_TRUE(Entries().empty());
}

INSTANTIATE_TEST_SUITE_P(Installer, RefusesTheFolder, testing::ValuesIn(RefusedFolderCases),
                         [](const testing::TestParamInfo<RefusedFolderCase>& info) {
                             return std::string(info.param.name);
                         });

// Silently, a recorded folder without the player is not taken either: no one is there to be
// asked, and the fallback's player is not the one recorded.
TEST_F(InstallerTest, RefusesAStaleRecordWhenSilent) {
    MakePlayer(programFilesWinamp_);
    SetRegString(HKEY_CURRENT_USER, WinampKey, nullptr, (root_ / L"Gone").wstring());
    const Snapshot fallback = TakeSnapshot(programFilesWinamp_);

    const RunResult run = RunCapturing(SetupLine());
    EXPECT_EQ(run.code, ExitFolderNotTaken) << run.output;
    EXPECT_NE(run.output.find("There is no Winamp.exe in " + Utf8(root_ / L"Gone")),
              std::string::npos)
        << run.output;
    EXPECT_EQ(Differences(fallback, TakeSnapshot(programFilesWinamp_)), "");
    EXPECT_FALSE(fs::exists(root_ / L"Gone"));
    EXPECT_TRUE(Entries().empty());
}

// Windows runs the program of an unquoted command line, arguments and all: the player's folder
// is that program's, not a folder made of the arguments.
TEST_F(InstallerTest, UnquotedUninstallStringWithArgumentsFindsThePlayer) {
    const fs::path player = MakePlayer(root_ / L"My Apps" / L"Winamp");
    SetRegString(HKEY_LOCAL_MACHINE, WinampUninstallKey, L"UninstallString",
                 (player / L"UninstWA.exe").wstring() + L" /LOG=" +
                     (root_ / L"logs" / L"u.log").wstring());
    ASSERT_EQ(RunSetup(), ExitDone);
    ExpectInstalledIn(player / L"Plugins");
    EXPECT_FALSE(fs::exists(root_ / L"logs"));
    EXPECT_EQ(ReadBytes(player / L"winamp.ini"), PlayerIniChosen);
}

// ---- a player with the plug-in: vishost, from the folder it was installed to ---------------

// vishost as a player: plug-in 1 of the folder's list (the only one there that loads), module 0,
// playing the built-in signal for `seconds`, or `wav`.
std::wstring PlayFromFolder(const fs::path& folder, const wchar_t* seconds) {
    return CommandLine({Vishost().wstring(), L"--plugins", folder.wstring(), L"--pick", L"1",
                        L"--seconds", seconds});
}
std::wstring PlayFromFolder(const fs::path& folder, const fs::path& wav) {
    return CommandLine({Vishost().wstring(), L"--plugins", folder.wstring(), L"--pick", L"1",
                        L"--wav", wav.wstring()});
}

// An hour of silence, 44.1 kHz 16-bit stereo: the header, then a hole that takes no disk space.
// vishost plays it until the test ends vishost, however long the installer takes meanwhile.
fs::path HourOfSilence(const fs::path& dir) {
    constexpr std::uint32_t DataBytes = 3600u * 44100 * 4;
    const wavtest::Bytes header =
        wavtest::Patch32(wavtest::Riff({wavtest::Chunk("fmt ", wavtest::FmtBody({})),
                                        wavtest::ChunkClaiming("data", DataBytes, {})}),
                         4, DataBytes + 36);
    const fs::path wav = dir / L"час тишины.wav";
    EXPECT_TRUE(testfiles::WriteFileBytes(wav, header));
    fs::resize_file(wav, header.size() + DataBytes);
    return wav;
}

// Until the plug-in runs in vishost (its Init has returned 0): from then on the DLL is loaded,
// as in a player that plays. False if vishost ended or gave up first.
bool WaitUntilPlaying(ChildProcess& vishost) {
    EXPECT_TRUE(vishost.started()) << vishost.startError();
    for (DWORD start = GetTickCount(); vishost.Running() && GetTickCount() - start < VishostStartMs;
         Sleep(5)) {
        if (vishost.Output().find("Init returned 0\n") != std::string::npos) {
            return true;
        }
    }
    ADD_FAILURE() << "vishost is not playing the plug-in:\n" << vishost.Output();
    return false;
}

// The player's Plugins folder holds, besides ours, a visualization plug-in that vishost cannot
// load (MakePlayer's vis_milk2.dll is a few bytes): it is listed as skipped, after the plug-ins,
// so ours is number 1.
std::string ListOf(const fs::path& plugins) {
    return "Visualization plug-ins in " + Utf8(plugins) +
           ":\n"
           "  1  vis_quorvantis2.dll: \"Quorvantis vis-plugin for WinAmp2\"\n"
           "       1:0 \"Spectrum/Wave Analyzer\"\n"
           "  -  vis_milk2.dll: skipped: cannot load: Windows error (...)\n";
}
// The load failure as the system words it, left out.
std::string WithoutSystemWords(const std::string& list) {
    static const std::regex systemWords("(cannot load: Windows error) [0-9]+ \\([^\\n]*\\)");
    return std::regex_replace(list, systemWords, "$1 (...)");
}

struct PlayerCase {
    const char* name;
    const wchar_t* folder; // the player's, under the test's root
};

const PlayerCase PlayerCases[] = {
    {"Winamp", L"Winamp"},
    {"CyrillicFolderWithSpaces", L"Музыка и видео\\Мой Winamp"},
};

class VishostAfterInstall : public InstallerTest, public testing::WithParamInterface<PlayerCase> {};

// As a user goes: install silently, then the player lists the plug-in among its visualization
// plug-ins and plays it.
TEST_P(VishostAfterInstall, ListsAndPlaysTheInstalledPlugin) {
    const fs::path player = MakePlayer(root_ / GetParam().folder);
    ASSERT_EQ(RunSetup(player), ExitDone);
    const fs::path plugins = player / L"Plugins";

    ChildProcess list(CommandLine({Vishost().wstring(), L"--plugins", plugins.wstring()}));
    ASSERT_EQ(list.Wait(RunTimeoutMs), 0) << list.Output();
    EXPECT_EQ(WithoutSystemWords(list.Output()), ListOf(plugins));

    ChildProcess play(PlayFromFolder(plugins, L"0.5"));
    ASSERT_EQ(play.Wait(RunTimeoutMs), 0) << play.Output();
    const std::string out = play.Output();
    EXPECT_EQ(out.rfind("Picked 1:0 of " + Utf8(plugins) + ": vis_quorvantis2.dll\n", 0), 0u)
        << out;
    EXPECT_NE(out.find("Header: version 0x101, \"Quorvantis vis-plugin for WinAmp2\"\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Init returned 0\n"), std::string::npos) << out;
    const std::smatch frames = [&out] {
        std::smatch m;
        std::regex_search(out, m, std::regex("Frames rendered: ([0-9]+)\n"));
        return m;
    }();
    ASSERT_FALSE(frames.empty()) << out;
    EXPECT_GT(std::stol(frames[1]), 0) << out;
    EXPECT_NE(out.find("Unloaded " + Utf8(plugins / PluginFile) + "\n"), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(Installer, VishostAfterInstall, testing::ValuesIn(PlayerCases),
                         [](const testing::TestParamInfo<PlayerCase>& info) {
                             return std::string(info.param.name);
                         });

// The plug-in in use: vishost plays it from the player's folder while the installer or the
// uninstaller runs, and is ended by the test afterwards.
using InstallerWhileVishostPlays = InstallerTest;

TEST_F(InstallerWhileVishostPlays, InstallLeavesThePluginInUseWholeAndFails) {
    const fs::path player = MakePlayer(root_ / L"Winamp");
    const fs::path installed = player / L"Plugins" / PluginFile;
    WriteBytes(installed, EarlierPlugin(plugin_));
    const Snapshot before = TakeSnapshot(player);
    {
        ChildProcess vishost(PlayFromFolder(player / L"Plugins", HourOfSilence(root_)));
        ASSERT_TRUE(WaitUntilPlaying(vishost));

        EXPECT_EQ(RunSetup(player), ExitPluginInUse);
        EXPECT_TRUE(vishost.Running()) << "the plug-in was not in use throughout";
        // The old file whole, no temporary file left, the settings untouched.
        EXPECT_EQ(Differences(before, TakeSnapshot(player)), "");
        EXPECT_TRUE(Entries().empty());
    }
    ASSERT_EQ(RunSetup(player), ExitDone);
    ExpectInstalledIn(player / L"Plugins");
}

TEST_F(InstallerWhileVishostPlays, UninstallChangesNothing) {
    const fs::path player = MakePlayer(root_ / L"Winamp");
    ASSERT_EQ(RunSetup(player), ExitDone);
    const Snapshot installed = TakeSnapshot(player);
    {
        ChildProcess vishost(PlayFromFolder(player / L"Plugins", HourOfSilence(root_)));
        ASSERT_TRUE(WaitUntilPlaying(vishost));

        UninstallThroughEntry(); // its exit code stays with the copy the entry's uninstaller starts
        EXPECT_TRUE(vishost.Running()) << "the plug-in was not in use throughout";
        EXPECT_EQ(Differences(installed, TakeSnapshot(player)), "");
        EXPECT_EQ(Entries().size(), 1u);
    }
    ASSERT_EQ(UninstallThroughEntry(), ExitDone);
    EXPECT_FALSE(fs::exists(player / L"Plugins" / PluginFile));
    EXPECT_EQ(ReadBytes(player / L"winamp.ini"), PlayerIni);
}

// ---- a system whose ANSI code page is UTF-8 -------------------------------------------------

// Windows' "Beta: Use Unicode UTF-8 for worldwide language support": the ANSI code page is 65001.
// Under Wine a locale without a code page of its own gives it (tests/windows/CMakeLists.txt runs
// this suite under hi_IN.UTF-8). A settings file with utf8=0 is then read, and written, as UTF-8.
using InstallerUtf8CodePage = InstallerTest;

TEST_F(InstallerUtf8CodePage, InstallsAndGivesTheSettingsBackByteForByte) {
    ASSERT_EQ(GetACP(), static_cast<UINT>(CP_UTF8)) << "the suite runs under hi_IN.UTF-8";
    const fs::path vis = root_ / L"Плагины визуализации";
    fs::create_directories(vis);
    const std::string ini = "[Winamp]\r\nutf8=0\r\nVISDir=" + Utf8(vis) +
                            "\r\nvisplugin_name=vis_milk2.dll\r\ndisvis=1\r\n"
                            "title=Проигрыватель\r\n";
    const fs::path player = MakePlayer(root_ / L"Мой Winamp", ini);
    const Snapshot before = TakeSnapshot(root_);

    ASSERT_EQ(RunSetup(player), ExitDone);
    ExpectInstalledIn(vis);
    EXPECT_EQ(ReadBytes(player / L"winamp.ini"),
              "[Winamp]\r\nutf8=0\r\nVISDir=" + Utf8(vis) +
                  "\r\nvisplugin_name=vis_quorvantis2.dll\r\ndisvis=0\r\ntitle=Проигрыватель\r\n"
                  "visplugin_num=0\r\nvisplugin_autoexec=1\r\n");

    ASSERT_EQ(UninstallThroughEntry(), ExitDone);
    EXPECT_EQ(Differences(before, TakeSnapshot(root_)), "");
    EXPECT_TRUE(Entries().empty());
}

} // namespace
