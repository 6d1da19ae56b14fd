// vishost's scan of a player's plug-in folder under Wine, as the player's visualization
// settings list it: our plug-in under its installed name among files that are no plug-ins or
// only look like one, each skipped with its reason; a plug-in picked from the list plays.
#include "text.h"
#include "vishost_watch.h"

#include <regex>
#include <string>
#include <utility>

namespace {

using testfiles::TempFolder;
using testfiles::WriteFileBytes;

constexpr wchar_t InstalledName[] = L"vis_quorvantis2.dll"; // what users put in Plugins

// The fakes beside the tests, each a DLL with one fault (fake_plugin.cpp).
std::wstring Fake(const wchar_t* name) {
    return Bin(L"fake_plugins\\") + name;
}

// A player's Plugins folder as users have one, under a path with Cyrillic letters and spaces:
// our plug-in under its installed name, and what else lies there.
class PluginFolder : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(CopyFileW(Plugin().c_str(), (plugins / InstalledName).c_str(), FALSE));
        // The build's own name is not a plug-in's name: a player never sees it.
        ASSERT_TRUE(CopyFileW(Plugin().c_str(), (plugins / L"Quorvantis_vis2.dll").c_str(), FALSE));
        // Nor a name that only FindFirstFileW's 8.3 matching lets through, nor a folder.
        ASSERT_TRUE(
            CopyFileW(Plugin().c_str(), (plugins / L"vis_quorvantis2.dllx").c_str(), FALSE));
        ASSERT_TRUE(CreateDirectoryW((plugins / L"vis_folder.dll").c_str(), nullptr));
        // Named as plug-ins, but none.
        ASSERT_TRUE(WriteFileBytes(plugins / L"vis_text.dll", {'t', 'e', 'x', 't', '\n'}));
        const std::pair<const wchar_t*, const wchar_t*> fakes[] = {
            {L"fake_no_export.dll", L"vis_no_export.dll"},
            {L"fake_null_header.dll", L"vis_null_header.dll"},
            {L"fake_other_version.dll", L"vis_other_version.dll"},
            {L"fake_no_getmodule.dll", L"vis_no_getmodule.dll"},
            {L"fake_no_module.dll", L"VIS_NO_MODULE.DLL"},
        };
        for (const auto& [from, to] : fakes) {
            ASSERT_TRUE(CopyFileW(Fake(from).c_str(), (plugins / to).c_str(), FALSE))
                << Utf8FromWide(Fake(from));
        }
    }

    std::string Dir() const { return Utf8FromWide(Path()); }
    std::wstring Path() const { return plugins.path().wstring(); }

    TempFolder plugins{L"Winamp с пробелами\\Plugins"};
};

TEST_F(PluginFolder, ListsThePluginsAndSkipsTheRestWithTheirReason) {
    ChildProcess vishost = Start({Bin(L"vishost.exe"), L"--plugins", Path()});
    ASSERT_EQ(vishost.Wait(RunTimeoutMs), 0) << vishost.Output();
    std::string out = vishost.Output();
    // The load failure is told in the system's words; the rest of the list is fixed.
    const std::regex systemWords("(cannot load: Windows error 193) \\([^\\n]*\\)");
    out = std::regex_replace(out, systemWords, "$1 (...)");
    EXPECT_EQ(out, "Visualization plug-ins in " + Dir() +
                       ":\n"
                       "  -  vis_no_export.dll: skipped: not a visualization plug-in: no export "
                       "winampVisGetHeader\n"
                       "  -  vis_no_getmodule.dll: skipped: not a visualization plug-in: the "
                       "header has no getModule\n"
                       "  -  VIS_NO_MODULE.DLL: skipped: not a visualization plug-in: no module "
                       "0\n"
                       "  -  vis_null_header.dll: skipped: not a visualization plug-in: "
                       "winampVisGetHeader returned NULL\n"
                       "  -  vis_other_version.dll: skipped: not a visualization plug-in: "
                       "header version 0x100, not 0x101\n"
                       "  1  vis_quorvantis2.dll: \"Quorvantis vis-plugin for WinAmp2\"\n"
                       "       1:0 \"Spectrum/Wave Analyzer\"\n"
                       "  -  vis_text.dll: skipped: cannot load: Windows error 193 (...)\n");
}

// Picked from the list, it plays exactly as when it is named by its path.
TEST_F(PluginFolder, PickPlaysIntoThePickedPlugin) {
    const std::wstring wav = (plugins / L"тон.wav").wstring();
    ASSERT_TRUE(WriteFileBytes(wav, ToneWav(39)));
    ChildProcess vishost =
        Start({Bin(L"vishost.exe"), L"--plugins", Path(), L"--pick", L"1:0", L"--wav", wav});
    Watched w;
    WatchWhilePlaying(vishost, 10, w);
    ExpectOnlyBandLit(w.best, 10);
    const std::string out = vishost.Output();
    EXPECT_EQ(out.rfind("Picked 1:0 of " + Dir() + ": vis_quorvantis2.dll\n", 0), 0u) << out;
    ExpectAWholeRun(out);
    EXPECT_NE(out.find("Unloaded " + Dir() + "\\vis_quorvantis2.dll\n"), std::string::npos) << out;
}

struct BadPickCase {
    const char* name;
    const wchar_t* pick;
};

class PluginFolderBadPick : public PluginFolder, public testing::WithParamInterface<BadPickCase> {};

TEST_P(PluginFolderBadPick, ShowsTheListAndExits1) {
    ChildProcess vishost =
        Start({Bin(L"vishost.exe"), L"--plugins", Path(), L"--pick", GetParam().pick});
    EXPECT_EQ(vishost.Wait(RunTimeoutMs), 1);
    const std::string out = vishost.Output();
    EXPECT_NE(out.find("  1  vis_quorvantis2.dll: "), std::string::npos) << out;
    EXPECT_NE(out.find("vishost: --pick " + Utf8FromWide(GetParam().pick) +
                       ": no such plug-in and module in the list\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("Header: "), std::string::npos) << "nothing was played:\n" << out;
}

const BadPickCase BadPicks[] = {
    {"NoSecondPlugin", L"2:0"},
    {"NoSecondModule", L"1:1"},
};

INSTANTIATE_TEST_SUITE_P(Picks, PluginFolderBadPick, testing::ValuesIn(BadPicks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PluginFolderEmpty, SaysThereIsNone) {
    const TempFolder empty(L"Пустая папка");
    ChildProcess vishost = Start({Bin(L"vishost.exe"), L"--plugins", empty.path().wstring()});
    EXPECT_EQ(vishost.Wait(RunTimeoutMs), 0);
    EXPECT_EQ(vishost.Output(), "Visualization plug-ins in " +
                                    Utf8FromWide(empty.path().wstring()) +
                                    ": none (no vis_*.dll)\n");
}

TEST(PluginFolderMissing, SaysSoAndExits1) {
    const TempFolder parent(L"parent");
    const std::wstring missing = (parent / L"нет такой").wstring();
    ChildProcess vishost = Start({Bin(L"vishost.exe"), L"--plugins", missing});
    EXPECT_EQ(vishost.Wait(RunTimeoutMs), 1);
    const std::string start =
        "vishost: " + Utf8FromWide(missing) + ": cannot read the folder: Windows error ";
    EXPECT_EQ(vishost.Output().substr(0, start.size()), start) << vishost.Output();
}

} // namespace
