// ini_helper.dll's functions called as the installer's script calls them (an NSIS plug-in: the
// values on NSIS's stack), in player folders of the test's own whose names have Cyrillic letters
// and spaces: where the player's settings are and whether their paths can be used, whether a
// Winamp.exe runs, and a file put in place on a drive that has no room left for it. The
// installer's tests run the same through the real installer.
#include "child_process.h"
#include "exit_codes.h"
#include "nsis_plugin_call.h"
#include "program_folder.h"
#include "small_drive.h"
#include "test_files.h"
#include "text.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using testfiles::TempFolder;
using testfiles::Utf8;

std::wstring Code(ExitCode code) {
    return std::to_wstring(static_cast<unsigned>(code));
}

std::vector<std::string> Utf8(const std::vector<std::wstring>& texts) {
    std::vector<std::string> out;
    for (const std::wstring& text : texts) {
        out.push_back(Utf8FromWide(text));
    }
    return out;
}

void Write(const fs::path& path, const std::string& bytes) {
    ASSERT_TRUE(testfiles::WriteFileBytes(path, bytes)) << Utf8(path);
}

class IniHelper : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(helper.loaded()) << "no ini_helper.dll in bin/nsis";
        Write(player / L"Winamp.exe", "MZ");
        fs::create_directories(player / L"Plugins");
    }

    NsisPluginCall helper{ThisProgramFolder() + L"nsis\\ini_helper.dll"};
    const TempFolder temp{L"проигрыватели с пробелами"};
    const fs::path player = temp / L"Winamp Плеер";
};

// The settings beside the player, found as the player finds them, with the entry's key.
TEST_F(IniHelper, FindSettingsGivesWhatThePlayerReads) {
    // paths.ini in ASCII, as the ANSI code page reads it; winamp.ini in UTF-8, as the player
    // reads it.
    Write(player / L"paths.ini", "[Winamp]\r\ninidir=.\\Profile\r\n");
    Write(player / L"Profile" / L"winamp.ini",
          "[Winamp]\r\nutf8=1\r\nVISDir=" + Utf8(temp / L"Плагины") + "\r\n");
    const std::vector<std::string> results = Utf8(helper.Call("FindSettings", {player.wstring()}));
    ASSERT_EQ(results.size(), 6u);
    EXPECT_EQ(results[0], "0");
    EXPECT_EQ(results[1], "");
    EXPECT_EQ(results[2], Utf8(player / L"Profile" / L"Winamp.ini"));
    EXPECT_EQ(results[3], Utf8(temp / L"Плагины"));
    EXPECT_EQ(results[4].rfind("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
                               "Quorvantis_vis2-",
                               0),
              0u)
        << results[4];
    EXPECT_EQ(results[5], Utf8(player / L"paths.ini") +
                              ": inidir gives the relative path .\\Profile, which Winamp takes "
                              "from the folder it is started in: " +
                              Utf8(player / L"Profile") +
                              " when it is started from its own folder (from a shortcut or from "
                              "Explorer)");
}

// Settings that cannot be used stop the install with their own code and a line naming the value,
// in the pages' language.
TEST_F(IniHelper, FindSettingsRefusesWhatCannotBeUsed) {
    const std::vector<std::string> relative = Utf8(helper.Call("FindSettings", {L"Winamp"}));
    ASSERT_EQ(relative.size(), 6u);
    EXPECT_EQ(relative[0], Utf8FromWide(Code(ExitCode::SettingsNotFound)));
    EXPECT_EQ(relative[1],
              "Winamp: not a full path to the player's folder (C:\\... or \\\\server\\share\\...)");

    Write(player / L"paths.ini", "[Winamp]\r\ninifile=a\"b.ini\r\n");
    const std::vector<std::string> quoted =
        Utf8(helper.Call("FindSettings", {player.wstring()}, true, 1049));
    ASSERT_EQ(quoted.size(), 6u);
    EXPECT_EQ(quoted[0], Utf8FromWide(Code(ExitCode::SettingsNotFound)));
    EXPECT_EQ(quoted[1], Utf8(player / L"paths.ini") + ": inifile даёт " +
                             Utf8(player / L"a\"b.ini") +
                             ", а в нём есть символ '\"', который Windows не допускает в именах: "
                             "программа установки туда ничего не пишет; исправьте значение и "
                             "запустите её снова.");
    EXPECT_EQ(quoted[2], "");
}

TEST_F(IniHelper, WinampRunningSeesThePlayersProcess) {
    fs::copy_file(fs::path(ThisProgramFolder()) / L"winamp_stub.exe", player / L"Winamp.exe",
                  fs::copy_options::overwrite_existing);
    ChildProcess winamp(CommandLine({(player / L"Winamp.exe").wstring()}));
    ASSERT_TRUE(winamp.started());
    EXPECT_EQ(Utf8(helper.Call("WinampRunning", {})), std::vector<std::string>{"1"});
}

// A write that the disk cuts short counts for nothing: the file at the target stays whole, no
// temporary file is left, and the cause says so.
TEST_F(IniHelper, PlaceFileOnAFullDriveLeavesTheTargetWhole) {
    SmallDrive drive;
    ASSERT_FALSE(drive.folder().empty());
    const fs::path source = temp / L"новый плагин.dll", target = drive.folder() / L"vis.dll";
    Write(source, std::string(64 * 1024, 'n'));
    Write(target, "the earlier plug-in");
    ASSERT_TRUE(drive.LeaveFree(16 * 1024));

    const std::vector<std::string> results =
        Utf8(helper.Call("PlaceFile", {L"plugin", source.wstring(), target.wstring()}));
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0], "0");
    EXPECT_EQ(results[1], Utf8FromWide(Code(ExitCode::PluginNotWritten)));
    EXPECT_EQ(results[2], Utf8(target) + " could not be written whole: the disk is full");
    EXPECT_EQ(testfiles::ReadFileBytes<std::string>(target), "the earlier plug-in");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(drive.folder())) {
        names.push_back(Utf8(entry.path().filename()));
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"filler", "vis.dll"}));
}

// What a killed run left beside the file under its temporary name goes with the next write.
TEST_F(IniHelper, PlaceFileRemovesWhatAKilledRunLeft) {
    const fs::path source = temp / L"plugin.dll", target = player / L"Plugins" / L"vis_x.dll";
    Write(source, "the plug-in");
    const fs::path leftover = player / L"Plugins" / L"vis_x.dll.quorvantis-0123abcd.new";
    const fs::path notOurs = player / L"Plugins" / L"vis_x.dll.quorvantis-notours.new";
    Write(leftover, "half a plug-in");
    Write(notOurs, "someone else's");

    EXPECT_EQ(Utf8(helper.Call("PlaceFile", {L"plugin", source.wstring(), target.wstring()})),
              (std::vector<std::string>{"1", "0", ""}));
    EXPECT_EQ(testfiles::ReadFileBytes<std::string>(target), "the plug-in");
    EXPECT_FALSE(fs::exists(leftover));
    EXPECT_TRUE(fs::exists(notOurs));
}

} // namespace
