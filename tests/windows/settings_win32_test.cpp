// The player's settings found on this system by the Win32 part, in player folders laid out as
// real ones are, whose names have Cyrillic letters and spaces: per user in the Wine user's
// Application Data ({26}), through an environment variable, beside the player; a paths.ini
// another program holds open; and the player's folder from the registry records its installer
// writes. ini_helper_test calls the same through the installer's plug-in.
#include "owned_handle.h"
#include "program_folder.h"
#include "registry_values.h"
#include "settings_win32.h"
#include "test_files.h"
#include "text.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

using testfiles::Utf8;

const wchar_t VariableName[] = L"QUORVANTIS_SETTINGS_TEST";
// "Визуализация с пробелами" in UTF-8 and in Windows-1251.
const char VisUtf8[] = "\xD0\x92\xD0\xB8\xD0\xB7\xD1\x83\xD0\xB0\xD0\xBB\xD0\xB8\xD0\xB7\xD0\xB0"
                       "\xD1\x86\xD0\xB8\xD1\x8F \xD1\x81 \xD0\xBF\xD1\x80\xD0\xBE\xD0\xB1\xD0\xB5"
                       "\xD0\xBB\xD0\xB0\xD0\xBC\xD0\xB8";
const char Vis1251[] = "\xC2\xE8\xE7\xF3\xE0\xEB\xE8\xE7\xE0\xF6\xE8\xFF \xF1 \xEF\xF0\xEE\xE1\xE5"
                       "\xEB\xE0\xEC\xE8";
const wchar_t VisName[] = L"Визуализация с пробелами";

void Write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string Utf8(std::u16string_view text) {
    return Utf8FromUtf16(text);
}

std::wstring Variable(const wchar_t* name) {
    wchar_t value[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(name, value, MAX_PATH);
    return length > 0 && length < MAX_PATH ? value : L"";
}

// A player's folder of the test's own: Winamp.exe (a stand-in), Plugins, and what each test
// writes; removed afterwards, with what the test put into Application Data.
class PlayerFolder : public testing::Test {
protected:
    void SetUp() override {
        const testing::TestInfo& test = *testing::UnitTest::GetInstance()->current_test_info();
        root = fs::path(ThisProgramFolder()) / RootName() / test.name();
        fs::remove_all(root);
        player = root / PlayerName();
        Write(player / L"Winamp.exe", "MZ");
        fs::create_directories(player / L"Plugins");
        appDataFolder = std::string("Quorvantis settings test ") + test.name();
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root, ignored);
        fs::remove_all(fs::path(Variable(L"APPDATA")) / appDataFolder, ignored);
        SetEnvironmentVariableW(VariableName, nullptr);
    }

    virtual const wchar_t* RootName() const { return L"проигрыватели с пробелами"; }
    virtual const wchar_t* PlayerName() const { return L"Winamp Плеер"; }

    PlayerSettings Resolve(const fs::path& folder) {
        PlayerSettings settings;
        ResolvePlayerSettingsWin32(folder.wstring().c_str(), settings);
        return settings;
    }
    static std::string Message(const PlayerSettings& settings) {
        char16_t text[1024];
        const std::size_t length = DescribeSettingsResult(settings, text, std::size(text));
        return Utf8(std::u16string_view(text, length));
    }

    fs::path root, player;
    std::string appDataFolder; // in Application Data
};

TEST_F(PlayerFolder, PerUserInApplicationData) {
    Write(player / L"paths.ini", "[Winamp]\r\ninidir={26}\\" + appDataFolder + "\\Winamp\r\n");
    // {26} is the Wine user's Application Data, which Wine gives every program as %APPDATA%.
    const fs::path settingsFolder = fs::path(Variable(L"APPDATA")) / appDataFolder / L"Winamp";
    const fs::path visFolder = root / VisName;
    Write(settingsFolder / L"winamp.ini",
          "[Winamp]\r\nutf8=1\r\nVISDir=" + Utf8FromWide(visFolder.wstring()) +
              "\r\nvisplugin_name=vis_quorvantis2.dll\r\nvisplugin_num=0\r\n");
    const PlayerSettings s = Resolve(player);
    ASSERT_EQ(s.result, SettingsResult::Ok) << Message(s);
    EXPECT_EQ(Utf8(s.settingsFolder.path.View()), Utf8(settingsFolder));
    // The file is there as winamp.ini; the player names it Winamp.ini, which is the same file.
    EXPECT_EQ(Utf8(s.winampIni.path.View()), Utf8(settingsFolder / L"Winamp.ini"));
    EXPECT_TRUE(s.winampIniRead);
    EXPECT_EQ(Utf8(s.visFolder.path.View()), Utf8(visFolder));
    EXPECT_EQ(Utf8(s.visPluginName.value.View()), "vis_quorvantis2.dll");
    EXPECT_TRUE(s.visPluginNum.present);
}

TEST_F(PlayerFolder, EnvironmentVariableInInidir) {
    ASSERT_TRUE(SetEnvironmentVariableW(VariableName, root.wstring().c_str()));
    Write(player / L"paths.ini", "[Winamp]\r\ninidir=%QUORVANTIS_SETTINGS_TEST%\\Profile\r\n");
    Write(root / L"Profile" / L"winamp.ini",
          std::string("[Winamp]\r\nutf8=1\r\nVISDir=Plugins\\") + VisUtf8 + "\r\n");
    const PlayerSettings s = Resolve(player);
    ASSERT_EQ(s.result, SettingsResult::Ok) << Message(s);
    EXPECT_EQ(Utf8(s.winampIni.path.View()), Utf8(root / L"Profile" / L"Winamp.ini"));
    EXPECT_EQ(Utf8(s.visFolder.path.View()), Utf8(player / L"Plugins" / VisName));
    EXPECT_TRUE(s.visFolder.relative);
}

TEST_F(PlayerFolder, BesideThePlayerWithoutPathsIni) {
    Write(player / L"winamp.ini", "[Winamp]\r\ndisvis=0\r\n");
    const PlayerSettings s = Resolve(player.wstring() + L"\\");
    ASSERT_EQ(s.result, SettingsResult::Ok) << Message(s);
    EXPECT_FALSE(s.pathsIniRead);
    EXPECT_EQ(Utf8(s.winampIni.path.View()), Utf8(player / L"Winamp.ini"));
    EXPECT_EQ(Utf8(s.visFolder.path.View()), Utf8(player / L"Plugins"));
    EXPECT_EQ(s.disVis.value, 0);
}

TEST_F(PlayerFolder, PortableProfileNotMadeYet) {
    Write(player / L"paths.ini", "[Winamp]\r\ninidir=.\\Profile\r\n");
    const PlayerSettings s = Resolve(player);
    ASSERT_EQ(s.result, SettingsResult::Ok) << Message(s);
    EXPECT_EQ(Utf8(s.winampIni.path.View()), Utf8(player / L"Profile" / L"Winamp.ini"));
    EXPECT_TRUE(s.winampIni.relative);
    EXPECT_FALSE(s.winampIniRead);
    EXPECT_EQ(s.disVis.value, DefaultDisVis);
}

// Under a Russian system's ANSI code page, 1251: a ctest entry of its own sets the locale. Wine
// cannot give files Cyrillic names under a locale that glibc lacks, as ru_RU may be here: these
// tests' folders have names in ASCII.
class RussianSystem : public PlayerFolder {
protected:
    const wchar_t* RootName() const override { return L"players with spaces"; }
    const wchar_t* PlayerName() const override { return L"Winamp"; }
};

TEST_F(RussianSystem, AnsiVisDirWhereUtf8IsZero) {
    ASSERT_EQ(GetACP(), 1251u) << "run with LANG=ru_RU.UTF-8";
    Write(player / L"winamp.ini", std::string("[Winamp]\r\nutf8=0\r\nVISDir=") + Vis1251 + "\r\n");
    const PlayerSettings s = Resolve(player);
    ASSERT_EQ(s.result, SettingsResult::Ok) << Message(s);
    EXPECT_EQ(Utf8(s.visFolder.path.View()), Utf8(player / VisName));
}

TEST_F(PlayerFolder, PathsIniHeldOpenByAnotherProgram) {
    const fs::path pathsIni = player / L"paths.ini";
    Write(pathsIni, "[Winamp]\r\ninidir=.\\Profile\r\n");
    OwnedHandle held(CreateFileW(pathsIni.wstring().c_str(), GENERIC_READ, 0, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(held);
    const PlayerSettings s = Resolve(player);
    held.Reset();
    EXPECT_EQ(s.result, SettingsResult::PathsIniUnreadable);
    EXPECT_EQ(Message(s), Utf8(pathsIni) + ": cannot be read (error 32)"); // sharing violation
}

// A {N} that names no folder writes nothing, as the player's does: \x is left, which is on the
// drive the player is started from, its own here.
TEST_F(PlayerFolder, FolderNumbersThatNameNoFolderWriteNothing) {
    // 250 is no CSIDL; 0x801A is Application Data with CSIDL_FLAG_CREATE, which is not asked for.
    for (const char* number : {"250", "32794", "-1"}) {
        Write(player / L"paths.ini", std::string("[Winamp]\r\ninidir={") + number + "}\\x\r\n");
        const PlayerSettings s = Resolve(player);
        ASSERT_EQ(s.result, SettingsResult::Ok) << number << ": " << Message(s);
        EXPECT_EQ(Utf8(s.settingsFolder.path.View()), Utf8(player.root_path() / L"x")) << number;
        EXPECT_TRUE(s.settingsFolder.relative) << number;
    }
}

// A UTF-16 paths.ini, as Notepad saves "Unicode", read as GetPrivateProfileStringW reads it;
// the player's own WINAMP_PROGRAM_DIR in it.
TEST_F(PlayerFolder, Utf16PathsIni) {
    const std::u16string text = u"[Winamp]\r\ninidir=%WINAMP_PROGRAM_DIR%\\Профиль\r\n";
    std::string bytes = "\xFF\xFE";
    for (const char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    Write(player / L"paths.ini", bytes);
    const PlayerSettings s = Resolve(player);
    ASSERT_EQ(s.result, SettingsResult::Ok) << Message(s);
    EXPECT_EQ(Utf8(s.winampIni.path.View()), Utf8(player / L"Профиль" / L"Winamp.ini"));
    EXPECT_FALSE(s.winampIni.relative);
}

// ---- the registry ---------------------------------------------------------------------------

const wchar_t WinampKey[] = L"Software\\Winamp";
const wchar_t WinampUninstallKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Winamp";

// Sets the records Winamp's installer writes, as another user's earlier install may have left
// them, and puts back what was there.
class RegistryRecords : public PlayerFolder {
protected:
    PlayerRecords records;
};

TEST_F(RegistryRecords, FolderFromEitherRecord) {
    SetRegString(HKEY_CURRENT_USER, WinampKey, nullptr, std::nullopt);
    SetRegString(HKEY_LOCAL_MACHINE, WinampUninstallKey, L"UninstallString",
                 L"\"" + (player / L"UninstWA.exe").wstring() + L"\"");
    PlayerLocation location;
    LocatePlayerWin32(location);
    EXPECT_EQ(location.record, PlayerRecord::UninstallString);
    EXPECT_EQ(Utf8(location.folder.View()), Utf8(player));
    EXPECT_TRUE(location.hasPlayer);

    SetRegString(HKEY_CURRENT_USER, WinampKey, nullptr, player.wstring() + L"\\");
    LocatePlayerWin32(location);
    EXPECT_EQ(location.record, PlayerRecord::WinampKey);
    EXPECT_EQ(Utf8(location.folder.View()), Utf8(player));
    EXPECT_TRUE(location.hasPlayer);
}

} // namespace
