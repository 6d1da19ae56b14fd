// vishost's scan of a player's plug-in folder under Wine, as Winamp 5.x lists it in its
// Preferences: every DLL but the other kinds of plug-ins, by the header's description, with no
// check of the header's version; our plug-in under its installed name and under the build's own,
// the recording plug-in under a Cyrillic name without the vis_ prefix, among files that are no
// plug-ins or only look like one, each skipped with its reason; a plug-in picked from the list
// plays.
#include "text.h"
#include "vishost_watch.h"

#include <string>
#include <utility>

namespace {

using testfiles::TempFolder;
using testfiles::WriteFileBytes;

constexpr wchar_t InstalledName[] = L"vis_quorvantis2.dll"; // what users put in Plugins

// The fakes beside the tests, each a DLL with one fault (fake_plugin.cpp), and the recording
// plug-in (recording_plugin.cpp).
std::wstring Fake(const wchar_t* name) {
    return Bin(L"fake_plugins\\") + name;
}
std::wstring Recorder() {
    return Bin(L"test_plugins\\recording_plugin.dll");
}

// A player's Plugins folder as users have one, under a path with Cyrillic letters and spaces:
// our plug-in under its installed name, and what else lies there.
class PluginFolder : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(CopyFileW(Plugin().c_str(), (plugins / InstalledName).c_str(), FALSE));
        // Winamp 5.x lists any DLL: the build's own name too, and a name without the vis_ prefix.
        ASSERT_TRUE(CopyFileW(Plugin().c_str(), (plugins / L"Quorvantis_vis2.dll").c_str(), FALSE));
        ASSERT_TRUE(
            CopyFileW(Recorder().c_str(), (plugins / L"Запись вызовов.dll").c_str(), FALSE));
        // Not the other kinds of plug-ins that share the folder, in any case of their prefix,
        // though each here is a visualization plug-in.
        for (const wchar_t* other :
             {L"in_mp3.dll", L"OUT_ds.dll", L"gen_tray.dll", L"dsp_sps.dll", L"ml_local.dll",
              L"enc_lame.dll", L"pmp_ipod.dll", L"cddbcontrolwinamp.dll"}) {
            ASSERT_TRUE(CopyFileW(Plugin().c_str(), (plugins / other).c_str(), FALSE));
        }
        // Nor a name that only FindFirstFileW's 8.3 matching lets through, nor a folder.
        ASSERT_TRUE(
            CopyFileW(Plugin().c_str(), (plugins / L"vis_quorvantis2.dllx").c_str(), FALSE));
        ASSERT_TRUE(CreateDirectoryW((plugins / L"vis_folder.dll").c_str(), nullptr));
        // Named as plug-ins, but none; and one whose header version Winamp lets pass.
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

// By description, case aside: "A fake ..." < "Call recorder ..." < "Quorvantis ..." (twice:
// then by file name), where the names' order would put the recorder's Cyrillic name last.
TEST_F(PluginFolder, ListsAsWinampDoesAndSkipsTheRestWithTheirReason) {
    ChildProcess vishost = Start({Bin(L"vishost.exe"), L"--plugins", Path()});
    ASSERT_EQ(vishost.Wait(RunTimeoutMs), 0) << vishost.Output();
    EXPECT_EQ(vishost.Output(),
              "Visualization plug-ins in " + Dir() +
                  ":\n"
                  "  1  vis_other_version.dll: \"A fake plug-in\" (warning: header version "
                  "0x100, not 0x101; Winamp does not check it)\n"
                  "       1:0 \"A fake module\"\n"
                  "  2  \xD0\x97\xD0\xB0\xD0\xBF\xD0\xB8\xD1\x81\xD1\x8C "
                  "\xD0\xB2\xD1\x8B\xD0\xB7\xD0\xBE\xD0\xB2\xD0\xBE\xD0\xB2.dll: "
                  "\"Call recorder (test plug-in)\"\n"
                  "       2:0 \"Recorder\"\n"
                  "       2:1 \"Recorder whose Init fails\"\n"
                  "       2:2 \"Recorder that asks to stop\"\n"
                  "       2:3 \"Recorder that sets delayMs 100\"\n"
                  "       2:4 \"Recorder that sets delayMs 0\"\n"
                  "       2:5 \"Recorder that crashes in Init\"\n"
                  "       2:6 \"Recorder that crashes in Render\"\n"
                  "       2:7 \"Recorder that crashes in Quit\"\n"
                  "       2:8 \"Recorder that posts itself messages\"\n"
                  "       2:9 \"Recorder that asks the main window\"\n"
                  "       2:10 \"Recorder of one channel\"\n"
                  "       2:11 \"Recorder that sets delayMs 0 and asks the output time\"\n"
                  "  3  Quorvantis_vis2.dll: \"Quorvantis vis-plugin for WinAmp2\"\n"
                  "       3:0 \"Spectrum/Wave Analyzer\"\n"
                  "  4  vis_quorvantis2.dll: \"Quorvantis vis-plugin for WinAmp2\"\n"
                  "       4:0 \"Spectrum/Wave Analyzer\"\n"
                  "  -  vis_no_export.dll: skipped: not a visualization plug-in: no export "
                  "winampVisGetHeader\n"
                  "  -  vis_no_getmodule.dll: skipped: not a visualization plug-in: the "
                  "header has no getModule\n"
                  "  -  VIS_NO_MODULE.DLL: skipped: not a visualization plug-in: no module "
                  "0\n"
                  "  -  vis_null_header.dll: skipped: not a visualization plug-in: "
                  "winampVisGetHeader returned NULL\n"
                  "  -  vis_text.dll: skipped: not a DLL: no Windows program header (MZ) at "
                  "its start\n");
}

// Another header version plays as Winamp plays it, with the warning.
TEST_F(PluginFolder, AnotherHeaderVersionPlaysWithAWarning) {
    ChildProcess vishost =
        Start({Bin(L"vishost.exe"), L"--plugins", Path(), L"--pick", L"1", L"--seconds", L"0.1"});
    ASSERT_EQ(vishost.Wait(RunTimeoutMs), 0) << vishost.Output();
    const std::string out = vishost.Output();
    EXPECT_NE(out.find("Header: version 0x100, \"A fake plug-in\" (warning: header version "
                       "0x100, not 0x101; Winamp does not check it)\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Init returned 0\n"), std::string::npos) << out;
}

TEST_F(PluginFolder, PickPlaysIntoThePickedPlugin) {
    const std::wstring wav = (plugins / L"тон.wav").wstring();
    ASSERT_TRUE(WriteFileBytes(wav, ToneWav(39)));
    ChildProcess vishost =
        Start({Bin(L"vishost.exe"), L"--plugins", Path(), L"--pick", L"4:0", L"--wav", wav});
    Watched w;
    WatchWhilePlaying(vishost, 10, w);
    ExpectOnlyBandLit(w.best, 10);
    const std::string out = vishost.Output();
    EXPECT_EQ(out.rfind("Picked 4:0 of " + Dir() + ": vis_quorvantis2.dll\n", 0), 0u) << out;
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
    EXPECT_NE(out.find("  4  vis_quorvantis2.dll: "), std::string::npos) << out;
    EXPECT_NE(out.find("vishost: --pick " + Utf8FromWide(GetParam().pick) +
                       ": no such plug-in and module in the list\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("Header: "), std::string::npos) << "nothing was played:\n" << out;
}

const BadPickCase BadPicks[] = {
    {"NoFifthPlugin", L"5:0"},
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
                                    ": none (no *.dll but those of other kinds of "
                                    "plug-ins)\n");
}

TEST(PluginFolderMissing, SaysSoAndExits1) {
    const TempFolder parent(L"parent");
    const std::wstring missing = (parent / L"нет такой").wstring();
    ChildProcess vishost = Start({Bin(L"vishost.exe"), L"--plugins", missing});
    EXPECT_EQ(vishost.Wait(RunTimeoutMs), 1);
    EXPECT_EQ(vishost.Output(), "vishost: " + Utf8FromWide(missing) +
                                    ": no such folder; check the path: --plugins takes the folder "
                                    "a player lists its visualization plug-ins from (its Plugins "
                                    "folder)\n");
}

} // namespace
