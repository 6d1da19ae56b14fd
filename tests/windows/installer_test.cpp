// The installer and its uninstaller under Wine, run silently as an administrator's script runs
// them, into player folders laid out as a real Winamp folder is (Winamp.exe, winamp.ini, other
// plug-ins, a skin): the folder found through each place Winamp's own installer records it, or
// given with /D=; then removed again through the entry it registered.
//
// The tests set the registry values Winamp's installer would, and may make $PROGRAMFILES\Winamp,
// in the Wine prefix that all the Windows tests share: ctest gives them a lock of their own, and
// each test removes what it set.
#include <windows.h>
// after windows.h
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The installer's documented exit codes (installer/Quorvantis_vis2.nsi).
constexpr int ExitDone = 0;
constexpr int ExitPluginInUse = 3;
constexpr int ExitPlayerRunning = 5;

constexpr DWORD RunTimeoutMs = 60000; // an installer's run, its uninstaller's copy included

const wchar_t PluginFile[] = QUORVANTIS_PLUGIN_FILE;
const wchar_t EntryKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quorvantis_vis2";
// Where Winamp's own installer records the player's folder.
const wchar_t WinampKey[] = L"Software\\Winamp";
const wchar_t WinampUninstallKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Winamp";

fs::path BinDir() {
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    return fs::path(std::wstring(path, n)).parent_path();
}
fs::path SetupExe() {
    return (BinDir() / QUORVANTIS_SETUP_FROM_BIN).lexically_normal();
}
fs::path BuiltPlugin() {
    return BinDir() / L"Quorvantis_vis2.dll";
}

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
void WriteBytes(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}
// winamp.ini holds its paths in the system's ANSI code page.
std::string Ansi(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, &out[0], size, nullptr, nullptr);
    out.pop_back();
    return out;
}

// For messages: gtest prints narrow text.
std::string Utf8(const std::wstring& text) {
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &out[0], size, nullptr, nullptr);
    out.pop_back();
    return out;
}
std::string Utf8(const fs::path& path) {
    return Utf8(path.wstring());
}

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
            out += "gone: " + Utf8(path) + "\n";
        } else if (found->second != bytes) {
            out += "changed: " + Utf8(path) + "\n";
        }
    }
    for (const auto& [path, bytes] : after) {
        if (before.count(path) == 0) {
            out += "new: " + Utf8(path) + "\n";
        }
    }
    return out;
}

// A process started by the test, with every process it starts in turn (the uninstaller runs on
// as a copy of itself in the temporary folder), held in one job. Ended with the object.
class TestProcess {
public:
    explicit TestProcess(std::wstring commandLine) {
        // Wine starts its desktop process (explorer.exe) from the first program that needs it,
        // as that program's child: this process starts it if it is not running, so that it is
        // never one of the job's processes.
        GetDesktopWindow();
        job_ = CreateJobObjectW(nullptr, nullptr);
        STARTUPINFOW si = {};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi = {};
        if (job_ != nullptr && CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE,
                                              CREATE_SUSPENDED, nullptr, nullptr, &si, &pi)) {
            AssignProcessToJobObject(job_, pi.hProcess);
            ResumeThread(pi.hThread);
            CloseHandle(pi.hThread);
            process_ = pi.hProcess;
        }
    }
    ~TestProcess() {
        if (job_ != nullptr) {
            TerminateJobObject(job_, 99);
            CloseHandle(job_);
        }
        if (process_ != nullptr) {
            CloseHandle(process_);
        }
    }
    TestProcess(const TestProcess&) = delete;
    TestProcess& operator=(const TestProcess&) = delete;

    bool started() const { return process_ != nullptr; }

    // The first process's exit code once all of them have ended; -1 if they did not in time.
    int WaitForAll() {
        const DWORD start = GetTickCount();
        for (;;) {
            JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info = {};
            if (!QueryInformationJobObject(job_, JobObjectBasicAccountingInformation, &info,
                                           sizeof info, nullptr) ||
                info.ActiveProcesses == 0) {
                break;
            }
            if (GetTickCount() - start > RunTimeoutMs) {
                ADD_FAILURE() << "still running after " << RunTimeoutMs << " ms:" << Running();
                return -1;
            }
            Sleep(10);
        }
        DWORD code = 0;
        return GetExitCodeProcess(process_, &code) ? static_cast<int>(code) : -1;
    }

private:
    // The names of the job's processes, for the message of a run that does not end.
    std::string Running() const {
        struct {
            JOBOBJECT_BASIC_PROCESS_ID_LIST list;
            ULONG_PTR more[63];
        } ids = {};
        QueryInformationJobObject(job_, JobObjectBasicProcessIdList, &ids, sizeof ids, nullptr);
        std::string names;
        HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        PROCESSENTRY32W entry = {};
        entry.dwSize = sizeof entry;
        for (BOOL more = Process32FirstW(snapshot, &entry); more;
             more = Process32NextW(snapshot, &entry)) {
            for (DWORD i = 0; i < ids.list.NumberOfProcessIdsInList; ++i) {
                if (ids.list.ProcessIdList[i] == entry.th32ProcessID) {
                    names += " " + Utf8(std::wstring(entry.szExeFile)) + " (parent " +
                             std::to_string(entry.th32ParentProcessID) + ")";
                }
            }
        }
        CloseHandle(snapshot);
        return names;
    }

    HANDLE job_ = nullptr;
    HANDLE process_ = nullptr;
};

int RunToTheEnd(const std::wstring& commandLine) {
    TestProcess process(commandLine);
    EXPECT_TRUE(process.started()) << "could not start: " << Utf8(commandLine);
    return process.started() ? process.WaitForAll() : -1;
}

// The installer, silent; /D= takes the rest of the line, spaces included, unquoted.
int RunSetup(const fs::path& folder = {}) {
    std::wstring line = L"\"" + SetupExe().wstring() + L"\" /S";
    if (!folder.empty()) {
        line += L" /D=" + folder.wstring();
    }
    return RunToTheEnd(line);
}

void SetRegString(HKEY root, const wchar_t* key, const wchar_t* name, const std::wstring& value) {
    ASSERT_EQ(RegSetKeyValueW(root, key, name, REG_SZ, value.c_str(),
                              static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
}
// The value, or nothing when it or its key is missing.
std::optional<std::wstring> RegString(HKEY root, const wchar_t* key, const wchar_t* name) {
    wchar_t value[1024];
    DWORD size = sizeof value;
    if (RegGetValueW(root, key, name, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return std::wstring(value);
}
bool KeyExists(HKEY root, const wchar_t* key) {
    HKEY handle = nullptr;
    if (RegOpenKeyExW(root, key, 0, KEY_READ, &handle) != ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(handle);
    return true;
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
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        root_ = fs::path(temp) / L"Quorvantis installer test";
        wchar_t programFiles[MAX_PATH];
        GetEnvironmentVariableW(L"ProgramFiles", programFiles, MAX_PATH);
        programFilesWinamp_ = fs::path(programFiles) / L"Winamp";
        ClearWhatTestsSet();
        ASSERT_FALSE(fs::exists(programFilesWinamp_))
            << "a player's folder the tests did not make is in the way";
        ASSERT_TRUE(fs::exists(SetupExe())) << Utf8(SetupExe());
        plugin_ = ReadBytes(BuiltPlugin());
        ASSERT_FALSE(plugin_.empty());
    }
    void TearDown() override { ClearWhatTestsSet(); }

    void ClearWhatTestsSet() {
        RegDeleteTreeW(HKEY_CURRENT_USER, WinampKey);
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, WinampUninstallKey);
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, EntryKey);
        std::error_code ignored;
        fs::remove_all(root_, ignored);
        if (madeProgramFilesWinamp_) {
            fs::remove_all(programFilesWinamp_, ignored);
        }
    }

    // A player's folder as Winamp 2 or 5 leaves it.
    fs::path MakePlayer(const fs::path& dir, const std::string& ini = PlayerIni) {
        if (dir == programFilesWinamp_) {
            madeProgramFilesWinamp_ = true;
        }
        fs::create_directories(dir / L"Plugins");
        fs::copy_file(BinDir() / L"winamp_stub.exe", dir / L"Winamp.exe");
        WriteBytes(dir / L"winamp.ini", ini);
        WriteBytes(dir / L"Plugins" / L"in_mp3.dll", "MZ the player's MP3 decoder");
        WriteBytes(dir / L"Plugins" / L"out_ds.dll", "MZ the player's sound output");
        WriteBytes(dir / L"Plugins" / L"vis_milk2.dll", "MZ another visualization plug-in");
        WriteBytes(dir / L"Skins" / L"Big Bento.wal", "PK a skin");
        return dir;
    }

    // What the entry says the uninstaller is, quoted as registered.
    fs::path RegisteredUninstaller() {
        const std::optional<std::wstring> line =
            RegString(HKEY_LOCAL_MACHINE, EntryKey, L"UninstallString");
        if (!line || line->size() < 2 || line->front() != L'"' || line->back() != L'"') {
            ADD_FAILURE() << "no quoted UninstallString";
            return {};
        }
        return fs::path(line->substr(1, line->size() - 2));
    }

    int UninstallThroughEntry() {
        const std::optional<std::wstring> quiet =
            RegString(HKEY_LOCAL_MACHINE, EntryKey, L"QuietUninstallString");
        const std::optional<std::wstring> plain =
            RegString(HKEY_LOCAL_MACHINE, EntryKey, L"UninstallString");
        if (!quiet || !plain) {
            ADD_FAILURE() << "no uninstall entry";
            return -1;
        }
        EXPECT_EQ(Utf8(*quiet), Utf8(*plain + L" /S"));
        return RunToTheEnd(*quiet);
    }

    // The plug-in is in `dir` exactly as built, the uninstaller beside it, no temporary file
    // left, and the entry names that folder.
    void ExpectInstalledIn(const fs::path& dir) {
        EXPECT_TRUE(ReadBytes(dir / PluginFile) == plugin_) << Utf8(dir / PluginFile);
        EXPECT_EQ(Utf8(RegString(HKEY_LOCAL_MACHINE, EntryKey, L"InstallLocation").value_or(L"")),
                  Utf8(dir));
        EXPECT_TRUE(fs::exists(RegisteredUninstaller()));
        EXPECT_EQ(Utf8(RegisteredUninstaller().parent_path()), Utf8(dir));
        for (const auto& entry : fs::directory_iterator(dir)) {
            const std::wstring name = entry.path().filename().wstring();
            EXPECT_EQ(name.find(L".tmp"), std::wstring::npos) << Utf8(entry.path());
        }
    }

    fs::path root_;
    fs::path programFilesWinamp_;
    bool madeProgramFilesWinamp_ = false;
    std::string plugin_; // the built DLL's bytes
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
    playerAfter.erase(fs::relative(RegisteredUninstaller(), player).wstring());
    playerAfter[L"winamp.ini"] = PlayerIni;
    EXPECT_EQ(Differences(playerBefore, playerAfter), "");
}

INSTANTIATE_TEST_SUITE_P(Installer, FindsThePlayer, testing::ValuesIn(FolderCases),
                         [](const testing::TestParamInfo<FolderCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- where in the player's folder ----------------------------------------------------------

struct PlaceCase {
    const char* name;
    const wchar_t* visDir;   // VisDir= in winamp.ini, under the player's folder; none if null
    bool visDirExists;       // made by the test
    bool pluginsExists;      // the player's Plugins folder
    const wchar_t* expected; // where the plug-in goes, under the player's folder
};

const PlaceCase PlaceCases[] = {
    {"VisDirThatExists", L"Vis Plugins", true, true, L"Vis Plugins"},
    {"VisDirThatIsMissingMeansPlugins", L"Vis Plugins", false, true, L"Plugins"},
    {"PluginsMadeWhenMissing", nullptr, false, false, L"Plugins"},
};

class PutsThePlugin : public InstallerTest, public testing::WithParamInterface<PlaceCase> {};

TEST_P(PutsThePlugin, WherePlayerLooks) {
    const PlaceCase& c = GetParam();
    const fs::path player = root_ / L"Winamp";
    std::string ini = "[Winamp]\r\nskin=Big Bento\r\n";
    if (c.visDir != nullptr) {
        ini += "VisDir=" + Ansi((player / c.visDir).wstring()) + "\r\n";
    }
    MakePlayer(player, ini);
    if (c.visDir != nullptr && c.visDirExists) {
        fs::create_directories(player / c.visDir);
    }
    if (!c.pluginsExists) {
        fs::remove_all(player / L"Plugins");
    }

    ASSERT_EQ(RunSetup(player), ExitDone);
    ExpectInstalledIn(player / c.expected);
    if (c.visDir != nullptr && !c.visDirExists) {
        EXPECT_FALSE(fs::exists(player / c.visDir)); // a missing VisDir is not made
    }
}

INSTANTIATE_TEST_SUITE_P(Installer, PutsThePlugin, testing::ValuesIn(PlaceCases),
                         [](const testing::TestParamInfo<PlaceCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- over an earlier install, and while the plug-in is loaded ------------------------------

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

TEST_F(InstallerTest, LeavesAPluginInUseWholeAndFails) {
    const fs::path player = MakePlayer(root_ / L"Winamp");
    const fs::path installed = player / L"Plugins" / PluginFile;
    const std::string earlier = EarlierPlugin(plugin_);
    WriteBytes(installed, earlier);
    // This test's process holds the plug-in as the player does while it plays.
    HMODULE held = LoadLibraryW(installed.c_str());
    ASSERT_NE(held, nullptr);
    const Snapshot before = TakeSnapshot(player);

    EXPECT_EQ(RunSetup(player), ExitPluginInUse);
    // The old file whole, no temporary file left, the settings untouched.
    EXPECT_EQ(Differences(before, TakeSnapshot(player)), "");
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, EntryKey));

    FreeLibrary(held);
    ASSERT_EQ(RunSetup(player), ExitDone);
    ExpectInstalledIn(player / L"Plugins");
}

// ---- the player running --------------------------------------------------------------------

TEST_F(InstallerTest, WithThePlayerRunningInstallsAndLeavesItsSettings) {
    const fs::path player = MakePlayer(root_ / L"Winamp");
    TestProcess winamp(L"\"" + (player / L"Winamp.exe").wstring() + L"\"");
    ASSERT_TRUE(winamp.started());

    EXPECT_EQ(RunSetup(player), ExitPlayerRunning);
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

    ASSERT_EQ(UninstallThroughEntry(), ExitDone);
    EXPECT_FALSE(fs::exists(uninstaller));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, EntryKey));
    // The plug-in gone; the player's files, other plug-ins and settings as they were, byte for
    // byte: the four values back as before, the key that was missing missing again.
    EXPECT_EQ(Differences(before, TakeSnapshot(player)), "");
}

TEST_F(InstallerTest, UninstallKeepsASettingTheUserChangedSince) {
    const fs::path player = MakePlayer(root_ / L"Winamp");
    ASSERT_EQ(RunSetup(player), ExitDone);
    // The user then picks another plug-in in the player, which writes its choice back.
    std::string ini = ReadBytes(player / L"winamp.ini");
    const std::string ours = "visplugin_name=vis_quorvantis2.dll";
    ASSERT_NE(ini.find(ours), std::string::npos);
    ini.replace(ini.find(ours), ours.size(), "visplugin_name=vis_avs.dll");
    WriteBytes(player / L"winamp.ini", ini);

    ASSERT_EQ(UninstallThroughEntry(), ExitDone);
    std::string expected = PlayerIni;
    const std::string before = "visplugin_name=vis_milk2.dll";
    expected.replace(expected.find(before), before.size(), "visplugin_name=vis_avs.dll");
    EXPECT_EQ(ReadBytes(player / L"winamp.ini"), expected);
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

// A folder that was not there (a player not yet installed, a mistyped /D=): the installer makes
// it with the plug-in and a winamp.ini holding the four values; the uninstaller takes all of it.
TEST_F(InstallerTest, UninstallRemovesTheFolderItMade) {
    const fs::path folder = root_ / L"New Player";
    fs::create_directories(root_);
    ASSERT_EQ(RunSetup(folder), ExitDone);
    ExpectInstalledIn(folder / L"Plugins");
    EXPECT_EQ(ReadBytes(folder / L"winamp.ini"),
              "[Winamp]\r\nvisplugin_name=vis_quorvantis2.dll\r\nvisplugin_num=0\r\n"
              "visplugin_autoexec=1\r\ndisvis=0\r\n");

    ASSERT_EQ(UninstallThroughEntry(), ExitDone);
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, EntryKey));
}

TEST_F(InstallerTest, UninstallWhileThePluginIsLoadedChangesNothing) {
    const fs::path player = MakePlayer(root_ / L"Winamp");
    ASSERT_EQ(RunSetup(player), ExitDone);
    const Snapshot installed = TakeSnapshot(player);
    HMODULE held = LoadLibraryW((player / L"Plugins" / PluginFile).c_str());
    ASSERT_NE(held, nullptr);

    UninstallThroughEntry(); // its exit code stays with the copy the entry's uninstaller starts
    EXPECT_EQ(Differences(installed, TakeSnapshot(player)), "");
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, EntryKey));

    FreeLibrary(held);
    ASSERT_EQ(UninstallThroughEntry(), ExitDone);
    EXPECT_FALSE(fs::exists(player / L"Plugins" / PluginFile));
    EXPECT_EQ(ReadBytes(player / L"winamp.ini"), PlayerIni);
}

TEST_F(InstallerTest, UninstallWithThePlayerRunningRemovesThePluginAndLeavesItsSettings) {
    const fs::path player = MakePlayer(root_ / L"Winamp");
    ASSERT_EQ(RunSetup(player), ExitDone);
    TestProcess winamp(L"\"" + (player / L"Winamp.exe").wstring() + L"\"");
    ASSERT_TRUE(winamp.started());

    UninstallThroughEntry();
    EXPECT_FALSE(fs::exists(player / L"Plugins" / PluginFile));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, EntryKey));
    EXPECT_EQ(ReadBytes(player / L"winamp.ini"), PlayerIniChosen);
}

} // namespace
