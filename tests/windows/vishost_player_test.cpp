// vishost's winamp profile under Wine, as the published Winamp 5.x drives a plug-in, read off
// the record the recording plug-in (recording_plugin.cpp) keeps of every call. The user's path:
// a player's folder laid out as a fresh per-user install (paths.ini with inidir={26}\Winamp,
// winamp.ini in the Wine user's Application Data, a UTF-8 VISDir with Cyrillic letters and
// spaces) followed through its settings to the plug-in they choose and start on play; a
// playlist of two files made by sox at two rates and channel counts; the frame of the decoded
// block ahead by latencyMs; a pause; the stop and the late Quit; Config as Preferences open it
// while the plug-in renders; a failed Init; a module that asks to stop; and the one line
// --player gives when the settings start nothing.
#include "sound_files.h"
#include "text.h"
#include "vishost_watch.h"
#include "wav_test_support.h"

#include <shlobj.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testfiles::TempFolder;
using testfiles::Utf8;
using testfiles::WriteFileBytes;

constexpr wchar_t RecorderName[] = L"vis_recorder.dll";
constexpr DWORD PlayTimeoutMs = 30000; // two seconds of sound, and Wine's start on a busy machine
// The recorder's latencyMs and delayMs (recording_plugin.cpp).
constexpr double RecorderLatencyMs = 200;
constexpr double RecorderDelayMs = 25;
// What a loaded machine (two busy CPUs) may put between vishost's reading of its clock and the
// recorder's record of the call that follows: the bounds below that a late record could cross
// allow this much, and are still far from what a player that got the timing wrong would show.
constexpr double LoadSlackMs = 100;
// Winamp 5.x's decoded block, in samples.
constexpr double BlockFrames = 576;

// "Визуализация с пробелами" in UTF-8, as the player writes VISDir with utf8=1.
const wchar_t VisFolderName[] = L"Визуализация с пробелами";

// One call as the recorder wrote it: "EVENT t=MS thread=ID key=value ...".
struct Call {
    std::string event;
    double t = 0;
    std::string thread;
    std::map<std::string, std::string> fields;

    const std::string& operator[](const char* key) const {
        static const std::string none;
        const auto found = fields.find(key);
        return found != fields.end() ? found->second : none;
    }
    int Int(const char* key) const { return std::atoi((*this)[key].c_str()); }
};

std::vector<Call> ReadRecord(const fs::path& log) {
    std::vector<Call> calls;
    std::istringstream lines(testfiles::ReadFileBytes<std::string>(log));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        Call c;
        words >> c.event;
        for (std::string word; words >> word;) {
            const std::size_t eq = word.find('=');
            c.fields[word.substr(0, eq)] = eq == std::string::npos ? "" : word.substr(eq + 1);
        }
        c.t = std::atof(c["t"].c_str());
        c.thread = c["thread"];
        calls.push_back(c);
    }
    return calls;
}

std::vector<Call> Only(const std::vector<Call>& calls, const char* event) {
    std::vector<Call> found;
    std::copy_if(calls.begin(), calls.end(), std::back_inserter(found),
                 [event](const Call& c) { return c.event == event; });
    return found;
}

std::string Events(const std::vector<Call>& calls) {
    std::string text;
    for (const Call& c : calls) {
        text += c.event + (c.event == "Render" ? "(" + c["sRate"] + "," + c["nCh"] + ") " : " ");
    }
    return text;
}

// A file of the sound files, by its name in their list.
std::wstring SoundFile(const char* name) {
    return SoundFilePath(SoundFileNamed(name).file);
}

// The shell folder that {26} names in paths.ini: the Wine user's Application Data.
fs::path ApplicationData() {
    wchar_t path[MAX_PATH] = L"";
    SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path);
    return path;
}

// A player's folder as Winamp's installer lays it out per user: Winamp.exe (a stand-in),
// paths.ini with inidir={26}\<Settings()>, winamp.ini there with a UTF-8 VISDir, and the
// recording plug-in in that vis folder. Each test its own settings folder in Application Data;
// FreshPerUserInstall takes the player's own, {26}\Winamp.
class WinampFolder : public testing::Test {
protected:
    void SetUp() override {
        settings = ApplicationData() / SettingsBelowAppData();
        ini = settings / L"winamp.ini";
        const std::string inidir = "{26}\\" + Utf8(SettingsBelowAppData());
        ASSERT_TRUE(WriteFileBytes(player / L"paths.ini", "[Winamp]\r\ninidir=" + inidir + "\r\n"));
        ASSERT_TRUE(
            CopyFileW(Bin(L"winamp_stub.exe").c_str(), (player / L"Winamp.exe").c_str(), FALSE));
        fs::create_directories(vis);
        ASSERT_TRUE(CopyFileW(Bin(L"test_plugins\\recording_plugin.dll").c_str(),
                              (vis / RecorderName).c_str(), FALSE));
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(settings.parent_path() == ApplicationData() ? settings
                                                                   : settings.parent_path(),
                       ignored);
    }

    // One folder for each test program's run (ctest runs each test in a process of its own).
    virtual fs::path SettingsBelowAppData() const {
        return fs::path(L"Quorvantis vishost test " + std::to_wstring(GetCurrentProcessId())) /
               L"Winamp";
    }

    // winamp.ini as the player writes it, with `settings` after VISDir.
    void WriteIni(const std::string& more) {
        ASSERT_TRUE(
            WriteFileBytes(ini, "[Winamp]\r\nutf8=1\r\nVISDir=" + Utf8(vis) + "\r\n" + more));
    }
    void WriteChoice(int module, int autoexec = 1) {
        WriteIni("visplugin_name=vis_recorder.dll\r\nvisplugin_num=" + std::to_string(module) +
                 "\r\nvisplugin_autoexec=" + std::to_string(autoexec) + "\r\ndisvis=0\r\n");
    }

    // vishost --player FOLDER, then `more`, to its end: its exit code and output.
    int Run(const std::vector<std::wstring>& more, std::string& out) {
        std::vector<std::wstring> args = {Bin(L"vishost.exe"), L"--player", player.wstring()};
        args.insert(args.end(), more.begin(), more.end());
        ChildProcess vishost = Start(args);
        const int code = vishost.Wait(PlayTimeoutMs);
        out = vishost.Output();
        return code;
    }

    fs::path Log() const { return vis / (std::wstring(RecorderName) + L".log"); }
    std::vector<Call> Record() const { return ReadRecord(Log()); }

    TempFolder root{L"Плееры с пробелами"};
    fs::path player = root / L"Winamp";
    fs::path vis = root / VisFolderName;
    fs::path settings; // where paths.ini's inidir leads
    fs::path ini;
};

// The renders whose frames carry sound (not the all-zero frame of the stop).
std::vector<Call> SoundRenders(const std::vector<Call>& calls) {
    std::vector<Call> renders = Only(calls, "Render");
    renders.erase(std::remove_if(renders.begin(), renders.end(),
                                 [](const Call& c) { return c.Int("zero") == 1; }),
                  renders.end());
    return renders;
}

// ---- the user's path: a fresh per-user install --------------------------------------------

// The player's own settings folder, {26}\Winamp, which the installer's tests may use too (their
// lock): whatever is there is put aside and back.
class FreshPerUserInstall : public WinampFolder {
protected:
    void SetUp() override {
        const fs::path own = ApplicationData() / L"Winamp";
        if (fs::exists(own)) {
            aside = ApplicationData() / L"Winamp (put aside by vishost_player_test)";
            fs::remove_all(aside);
            fs::rename(own, aside);
        }
        WinampFolder::SetUp();
    }
    void TearDown() override {
        WinampFolder::TearDown();
        if (!aside.empty()) {
            fs::rename(aside, ApplicationData() / L"Winamp");
        }
    }
    fs::path SettingsBelowAppData() const override { return L"Winamp"; }

    fs::path aside;
};

// A constant offset of 8192 (mono, 44.1 kHz), then a 3 kHz tone at 48 kHz (stereo). Winamp 5.x's
// spectrum of a block of the offset: 30 59 47 35 22 9 6 3 in entries 0 to 7 (the DC filter at
// rest in every block); of the tone: its peak at entry (e - 1) * 48000 / 1024 = 3000 Hz, e = 65.
TEST_F(FreshPerUserInstall, PlaysAPlaylistIntoTheChosenPluginAsWinampDoes) {
    WriteChoice(0);
    std::string out;
    ASSERT_EQ(
        Run({L"--wav", SoundFile("PlaylistOffset"), L"--wav", SoundFile("PlaylistTone3kHz")}, out),
        0)
        << out;
    EXPECT_NE(out.find("Settings: " + Utf8(ini) + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Vis folder: " + Utf8(vis) + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Unloaded " + Utf8(vis / RecorderName) + "\n"), std::string::npos) << out;

    const std::vector<Call> calls = Record();
    ASSERT_FALSE(calls.empty()) << "no record in " << Utf8(Log()) << "\n" << out;
    // One plug-in thread for all of it, from LoadLibrary to FreeLibrary, and not the UI thread.
    for (const Call& c : calls) {
        EXPECT_EQ(c.thread, calls.front().thread) << c.event << "\n" << Events(calls);
    }
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls[0].event, "Load");
    EXPECT_EQ(calls[1].event, "GetHeader");
    EXPECT_EQ(calls.back().event, "Unload");
    const std::vector<Call> inits = Only(calls, "Init");
    ASSERT_EQ(inits.size(), 1u) << Events(calls);
    EXPECT_EQ(Only(calls, "Quit").size(), 1u) << Events(calls);
    EXPECT_EQ(inits[0].Int("ui"), 0);
    // The header asked with the main window, which Init then gets as hwndParent.
    EXPECT_NE(calls[1]["window"], "00000000");
    EXPECT_EQ(calls[1]["window"], inits[0]["parent"]);
    // Before any track, what the input plug-in last reported at start-up.
    EXPECT_EQ(inits[0].Int("sRate"), 44100);
    EXPECT_EQ(inits[0].Int("nCh"), 2);

    // Each track's sRate and nCh, the first track's renders first.
    const std::vector<Call> renders = SoundRenders(calls);
    const auto second = std::find_if(renders.begin(), renders.end(),
                                     [](const Call& c) { return c.Int("sRate") == 48000; });
    ASSERT_NE(second, renders.begin()) << Events(calls);
    ASSERT_NE(second, renders.end()) << Events(calls);
    const int offsetEntries[] = {30, 59, 47, 35, 22, 9, 6, 3};
    for (auto r = renders.begin(); r != second; ++r) {
        ASSERT_EQ(r->Int("sRate"), 44100);
        ASSERT_EQ(r->Int("nCh"), 1);
        std::string entries = (*r)["low0"];
        std::replace(entries.begin(), entries.end(), ',', ' ');
        std::istringstream low(entries);
        for (int expected : offsetEntries) {
            int entry = -1;
            low >> entry;
            EXPECT_NEAR(entry, expected, 1) << "entries " << (*r)["low0"];
        }
    }
    for (auto r = second; r != renders.end(); ++r) {
        ASSERT_EQ(r->Int("sRate"), 48000);
        ASSERT_EQ(r->Int("nCh"), 2);
        EXPECT_EQ(r->Int("peak0"), 65);
        EXPECT_EQ(r->Int("peak1"), 65);
    }

    // The pace: a Sleep(25) after each Render, so at most 40 a second; reported, not judged
    // closely (a shared machine is slower).
    const double seconds = (renders.back().t - renders.front().t) / 1000;
    const double pace = (renders.size() - 1) / seconds;
    std::printf("renders: %u over %.2f s, %.1f a second\n", static_cast<unsigned>(renders.size()),
                seconds, pace);
    EXPECT_GT(pace, 10.0);
    EXPECT_LT(pace, 1000 / RecorderDelayMs + 2);

    // At the end of the playlist one all-zero frame, the last Render, and then Quit.
    const std::vector<Call> all = Only(calls, "Render");
    EXPECT_EQ(all.size(), renders.size() + 1) << "one all-zero frame";
    EXPECT_EQ(all.back().Int("zero"), 1);
    const auto quit =
        std::find_if(calls.begin(), calls.end(), [](const Call& c) { return c.event == "Quit"; });
    ASSERT_NE(quit, calls.end());
    EXPECT_EQ(Only(std::vector<Call>(quit, calls.end()), "Render").size(), 0u) << Events(calls);
}

// ---- timing ------------------------------------------------------------------------------
// Measured from events of the record: vishost starts its clock after Init has returned and
// before the first Render, so the time from Init is never shorter than the clock's, and the time
// from the first Render never longer (but for LoadSlackMs).

// The longest gap between two renders in a row, but for the one at `except` (after it).
double LongestGapBut(const std::vector<Call>& renders, std::size_t except) {
    double longest = 0;
    for (std::size_t i = 1; i < renders.size(); ++i) {
        if (i - 1 != except) {
            longest = std::max(longest, renders[i].t - renders[i - 1].t);
        }
    }
    return longest;
}

// 0.6 s of silence, then 0.6 s of a tone at FFT bin 39 (entry 79), 44.1 kHz mono.
wavtest::Bytes SilenceThenTone() {
    constexpr int Rate = 44100;
    constexpr int Half = Rate * 6 / 10;
    wavtest::Bytes data;
    for (int n = 0; n < 2 * Half; ++n) {
        const double tone = n < Half ? 0.0 : 8192.0 * std::sin(2 * 3.14159265358979 * 39 * n / 512);
        wavtest::Put16(data,
                       static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(tone))));
    }
    return wavtest::Riff(
        {wavtest::Chunk("fmt ", wavtest::FmtBody({1, 1, Rate, 16})), wavtest::Chunk("data", data)});
}

// Each Render gets the frame of the decoded block that holds the output time + latencyMs: the
// tone starts at sample 26460, so the first whole block of it is block 46 (26496 = 600.8 ms),
// and its frame comes at the clock's 600.8 - 200 = 400.8 ms: never sooner after Init, and the
// render before it, of silence, sooner after the first render. A player that rendered the
// clock's own position would show it at 600 ms, its last frame of silence at 575 or later.
TEST_F(WinampFolder, EachRenderGetsTheBlockAheadByLatencyMs) {
    WriteChoice(0);
    const fs::path wav = root / L"тишина, потом тон.wav";
    ASSERT_TRUE(WriteFileBytes(wav, SilenceThenTone()));
    std::string out;
    ASSERT_EQ(Run({L"--wav", wav.wstring()}, out), 0) << out;
    const std::vector<Call> renders = Only(Record(), "Render");
    ASSERT_FALSE(renders.empty()) << out;
    const auto tone = std::find_if(renders.begin(), renders.end(),
                                   [](const Call& c) { return c.Int("peak0") == 79; });
    ASSERT_NE(tone, renders.end()) << Events(renders);
    ASSERT_NE(tone, renders.begin()) << Events(renders);
    const double dueMs = 46 * BlockFrames * 1000 / 44100 - RecorderLatencyMs;
    const double fromInit = tone->t - Only(Record(), "Init").at(0).t;
    const double silenceFromFirst = (tone - 1)->t - renders.front().t;
    std::printf("the tone's first frame %.1f ms after Init, the last of silence %.1f ms after "
                "the first render\n",
                fromInit, silenceFromFirst);
    EXPECT_GE(fromInit, dueMs);
    EXPECT_LT(silenceFromFirst, dueMs + LoadSlackMs);
    // Until then every frame is one of silence.
    for (auto r = renders.begin(); r != tone; ++r) {
        EXPECT_EQ(r->Int("peak0"), 0);
    }
}

// No Render while paused: the one gap between renders is the pause, and the clock stands
// meanwhile (the track plays on afterwards, all of its 1.0 s rendered). The pause begins at the
// first check of the clock at 0.3 s or later, at most a gap between renders after the last
// render before it; the track ends, likewise, at most a gap after its last render.
TEST_F(WinampFolder, NoRenderWhilePaused) {
    WriteChoice(0);
    std::string out;
    ASSERT_EQ(Run({L"--wav", SoundFile("PlaylistOffset"), L"--pause", L"0.3:0.8"}, out), 0) << out;
    EXPECT_NE(out.find("Paused at 0.3"), std::string::npos) << out;
    const std::vector<Call> renders = SoundRenders(Record());
    ASSERT_GE(renders.size(), 2u) << out;
    std::vector<double> gaps;
    for (std::size_t i = 1; i < renders.size(); ++i) {
        gaps.push_back(renders[i].t - renders[i - 1].t);
    }
    const auto longest = std::max_element(gaps.begin(), gaps.end());
    const std::size_t pause = longest - gaps.begin();
    const double gap = LongestGapBut(renders, pause);
    // The pause's 800 ms less a millisecond that the system's timer may round away; at most
    // the gaps on either side of it more.
    EXPECT_GE(*longest, 800.0 - 1);
    EXPECT_LT(*longest, 800.0 + 2 * gap + LoadSlackMs);
    // The pause came after about 0.3 s of rendering, and the rest of the track after it.
    const double before = renders[pause].t - renders.front().t;
    const double after = renders.back().t - renders[pause + 1].t;
    std::printf("rendered %.0f ms before the pause and %.0f ms after it; the longest other gap "
                "%.0f ms\n",
                before, after, gap);
    EXPECT_LT(before, 300 + LoadSlackMs);
    EXPECT_GT(before, 300 - gap - LoadSlackMs);
    EXPECT_LT(before + after, 1005.7 + LoadSlackMs);
    EXPECT_GT(before + after, 1005.7 - 2 * gap - LoadSlackMs);
}

// On stop one all-zero frame and no more Render; the plug-in stays loaded, and Quit comes when
// vishost exits, here half a second later.
TEST_F(WinampFolder, StopSendsOneZeroFrameAndQuitComesOnExit) {
    WriteChoice(0);
    std::string out;
    ASSERT_EQ(
        Run({L"--wav", SoundFile("PlaylistOffset"), L"--seconds", L"0.3", L"--stopped", L"0.5"},
            out),
        0)
        << out;
    const std::vector<Call> calls = Record();
    const std::vector<Call> renders = Only(calls, "Render");
    const std::vector<Call> quits = Only(calls, "Quit");
    ASSERT_FALSE(renders.empty()) << out;
    ASSERT_EQ(quits.size(), 1u) << Events(calls);
    EXPECT_EQ(renders.back().Int("zero"), 1);
    EXPECT_EQ(renders.size(), SoundRenders(calls).size() + 1) << Events(calls);
    EXPECT_GE(quits[0].t - renders.back().t, 500.0 - RecorderDelayMs);
    EXPECT_LT(renders.back().t, quits[0].t);
    EXPECT_EQ(calls.back().event, "Unload");
}

// Config from Preferences: on the UI thread (the one that owns the main window) through a
// second LoadLibrary of the file, which runs no DllMain again, with hDllInstance and
// hwndParent set, while the plug-in thread renders on. vishost closes its box once the
// playlist is over.
TEST_F(WinampFolder, ConfigComesFromTheUiThreadWhileThePluginRenders) {
    WriteChoice(0);
    std::string out;
    ASSERT_EQ(Run({L"--wav", SoundFile("PlaylistOffset"), L"--config-at", L"0.2"}, out), 0) << out;
    EXPECT_NE(out.find("Config: opened at 0.20 s from the UI thread through a second "
                       "LoadLibrary, while the plug-in renders\n"),
              std::string::npos)
        << out;
    const std::vector<Call> calls = Record();
    const std::vector<Call> begin = Only(calls, "ConfigBegin");
    const std::vector<Call> end = Only(calls, "ConfigEnd");
    ASSERT_EQ(begin.size(), 1u) << Events(calls);
    ASSERT_EQ(end.size(), 1u) << Events(calls);
    const Call init = Only(calls, "Init").at(0);
    EXPECT_NE(begin[0].thread, init.thread);
    EXPECT_EQ(begin[0].Int("ui"), 1);
    EXPECT_EQ(begin[0]["instance"], begin[0]["self"]);
    EXPECT_EQ(begin[0]["parent"], init["parent"]);
    EXPECT_EQ(Only(calls, "Load").size(), 1u) << "the second LoadLibrary loads nothing anew";
    // The header asked again on the UI thread, for Preferences' own copy of the module.
    const std::vector<Call> headers = Only(calls, "GetHeader");
    ASSERT_EQ(headers.size(), 2u) << Events(calls);
    EXPECT_EQ(headers[1].thread, begin[0].thread);
    // Renders went on while the box was open.
    std::size_t during = 0;
    for (const Call& r : Only(calls, "Render")) {
        during += r.thread == init.thread && r.t > begin[0].t && r.t < end[0].t;
    }
    std::printf("renders while Config's box was open: %u\n", static_cast<unsigned>(during));
    EXPECT_GE(during, 10u);
}

// A failed Init: no Render, no Quit, only FreeLibrary.
TEST_F(WinampFolder, AfterAFailedInitOnlyFreeLibrary) {
    WriteChoice(1); // "Recorder whose Init fails"
    std::string out;
    EXPECT_EQ(Run({L"--wav", SoundFile("PlaylistOffset")}, out), 1) << out;
    EXPECT_NE(out.find("Init failed: it returned 1; Winamp neither renders nor calls Quit"),
              std::string::npos)
        << out;
    const std::vector<Call> calls = Record();
    EXPECT_EQ(Only(calls, "Init").size(), 1u) << Events(calls);
    EXPECT_EQ(Only(calls, "Render").size(), 0u) << Events(calls);
    EXPECT_EQ(Only(calls, "Quit").size(), 0u) << Events(calls);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().event, "Unload");
}

// A non-zero Render: Quit at once, no zero frame.
TEST_F(WinampFolder, ANonZeroRenderBringsQuitAtOnce) {
    WriteChoice(2); // "Recorder that asks to stop", on its tenth Render
    std::string out;
    ASSERT_EQ(Run({L"--wav", SoundFile("PlaylistOffset")}, out), 0) << out;
    EXPECT_NE(out.find("Render returned 1: the module asked to stop\n"), std::string::npos) << out;
    const std::vector<Call> calls = Record();
    const std::vector<Call> renders = Only(calls, "Render");
    ASSERT_EQ(renders.size(), 10u) << Events(calls);
    EXPECT_EQ(SoundRenders(calls).size(), 10u) << "no zero frame";
    const std::vector<Call> quits = Only(calls, "Quit");
    ASSERT_EQ(quits.size(), 1u) << Events(calls);
    // At once: well before the end of the playlist, which is a second away.
    EXPECT_LT(quits[0].t - renders.back().t, RecorderDelayMs + LoadSlackMs);
}

// ---- what --player says when the settings start nothing -------------------------------------

struct NothingCase {
    const char* name;
    const char* settings; // winamp.ini's lines after VISDir; null: no winamp.ini
    // The whole line, from the settings file's and the vis folder's paths.
    std::string (*line)(const std::string& ini, const std::string& vis);
};

class NothingStarts : public WinampFolder, public testing::WithParamInterface<NothingCase> {};

TEST_P(NothingStarts, SaysWhyOnOneLineAndExits1) {
    const NothingCase& c = GetParam();
    if (c.settings != nullptr) {
        WriteIni(c.settings);
    }
    std::string out;
    EXPECT_EQ(Run({L"--seconds", L"0.1"}, out), 1);
    EXPECT_EQ(out, "vishost: " + c.line(Utf8(ini), Utf8(vis)) + "\n");
    EXPECT_FALSE(fs::exists(Log())) << "the plug-in was loaded";
}

const std::string Todo = ": Winamp starts no visualization plug-in on play; set "
                         "visplugin_autoexec=1 there, or tick \"Autoexecute visualization "
                         "plug-in on play\" in Winamp's Preferences > Plug-ins > Visualization";

const NothingCase NothingCases[] = {
    {"AutoexecOff",
     "visplugin_name=vis_recorder.dll\r\nvisplugin_num=0\r\nvisplugin_autoexec=0\r\n",
     [](const std::string& ini, const std::string&) {
         return "visplugin_autoexec=0 in " + ini + Todo;
     }},
    {"AutoexecNotSet", "visplugin_name=vis_recorder.dll\r\n",
     [](const std::string& ini, const std::string&) {
         return "no visplugin_autoexec in " + ini + " (Winamp's default is 0)" + Todo;
     }},
    {"NoWinampIniYet", nullptr,
     [](const std::string& ini, const std::string&) {
         return ini +
                " is not there yet (Winamp writes it when it exits), so visplugin_autoexec is 0" +
                Todo;
     }},
    {"NoPluginChosen", "visplugin_autoexec=1\r\n",
     [](const std::string& ini, const std::string&) {
         return "no visplugin_name in " + ini +
                ": no visualization plug-in is chosen; choose one in Winamp's Preferences > "
                "Plug-ins > Visualization, or run the plug-in's installer";
     }},
    {"ChosenPluginMissing", "visplugin_name=vis_gone.dll\r\nvisplugin_autoexec=1\r\n",
     [](const std::string& ini, const std::string& vis) {
         return vis + "\\vis_gone.dll: no such file, though visplugin_name in " + ini +
                " names it; install the plug-in there, or choose another in Winamp's "
                "Preferences > Plug-ins > Visualization";
     }},
};

INSTANTIATE_TEST_SUITE_P(Settings, NothingStarts, testing::ValuesIn(NothingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A chosen file that is no plug-in: loaded, and refused with what chose it.
TEST_F(WinampFolder, AChosenFileThatIsNoPluginIsRefusedWithWhatChoseIt) {
    ASSERT_TRUE(WriteFileBytes(vis / L"vis_text.dll", std::string("text\n")));
    WriteIni("visplugin_name=vis_text.dll\r\nvisplugin_autoexec=1\r\n");
    std::string out;
    EXPECT_EQ(Run({L"--seconds", L"0.1"}, out), 1);
    EXPECT_EQ(out, "vishost: " + Utf8(vis / L"vis_text.dll") +
                       ": not a DLL: no Windows program header (MZ) at its start; "
                       "visplugin_name and visplugin_num in " +
                       Utf8(ini) +
                       " choose it; choose another in Winamp's Preferences > Plug-ins > "
                       "Visualization\n");
}

} // namespace
