// vishost's winamp profile under Wine, as the published Winamp 5.x drives a plug-in, read off
// the record the recording plug-in (recording_plugin.cpp) keeps of every call. The user's path:
// a player's folder laid out as a fresh per-user install (paths.ini with inidir={26}\Winamp,
// winamp.ini in the Wine user's Application Data, a UTF-8 VISDir with Cyrillic letters and
// spaces) followed through its settings to the plug-in they choose and start on play; a
// playlist of two files made by sox at two rates and channel counts; the ring slot a Render
// gets; the pace that delayMs (read every turn) and the system timer's tick give; a pause; the
// stop and the late Quit; Config as Preferences open it while the plug-in renders; a failed
// Init; a module that asks to stop, started again at the next track; crashes in Init, Render
// and Quit; messages and WM_QUIT on the vis thread; what the main window answers; the thread's
// priority and the DLL folder; the channels not asked for; the one line --player gives when
// the settings start nothing; and rows of the layouts' table (tests/support/player_layouts.h),
// each followed as the player follows it.
#include "player_folder.h"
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
// The recorder's modules.
enum RecorderModule {
    Plain = 0,
    InitFails = 1,
    AsksToStop = 2, // on its 10th Render
    SlowDelay = 3,  // delayMs 100
    NoDelay = 4,    // delayMs 0
    CrashesInInit = 5,
    CrashesInRender = 6, // its 5th
    CrashesInQuit = 7,
    PostsMessages = 8, // 3 messages in its 5th Render, WM_QUIT in its 8th
    AsksTheMainWindow = 9,
    OneChannel = 10,
    NoDelayAsksTheTime = 11, // delayMs 0, and the output time asked in each Render
};
constexpr int StopAfter = 10;
constexpr int CrashAfter = 5;
constexpr int PostAt = 5;
constexpr int QuitAt = 8;
constexpr DWORD PlayTimeoutMs = 30000; // two seconds of sound, and Wine's start on a busy machine
// The recorder's latencyMs and delayMs (recording_plugin.cpp).
constexpr double RecorderLatencyMs = 200;
constexpr double RecorderDelayMs = 25;
// What a loaded machine (two busy CPUs) may put between vishost's reading of its clock and the
// recorder's record of the call that follows: the bounds below that a late record could cross
// allow this much, and are still far from what a player that got the timing wrong would show.
constexpr double LoadSlackMs = 100;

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

// A text the recorder gave as the hex digits of its bytes.
std::string FromHex(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return bytes;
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
        ini = settings / L"Winamp.ini";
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
    void WriteChoice(int module, const std::string& more = "") {
        WriteIni("visplugin_name=vis_recorder.dll\r\nvisplugin_num=" + std::to_string(module) +
                 "\r\nvisplugin_autoexec=1\r\ndisvis=0\r\n" + more);
    }

    // vishost --player FOLDER, then `more`, to its end: its exit code and output.
    int Run(const std::vector<std::wstring>& more, std::string& out) {
        std::vector<std::wstring> args = {L"--player", player.wstring()};
        args.insert(args.end(), more.begin(), more.end());
        return RunVishost(args, out);
    }
    // vishost with `args`, to its end.
    static int RunVishost(const std::vector<std::wstring>& args, std::string& out) {
        std::vector<std::wstring> line = {Bin(L"vishost.exe")};
        line.insert(line.end(), args.begin(), args.end());
        ChildProcess vishost = Start(line);
        const int code = vishost.Wait(PlayTimeoutMs);
        out = vishost.Output();
        return code;
    }
    // Module `module` of the recorder, given by the folder's list rather than the player's
    // settings: a plug-in the user started by hand, with no winamp.ini behind it.
    std::vector<std::wstring> Picked(int module) const {
        return {L"--plugins", vis.wstring(), L"--pick", L"1:" + std::to_wstring(module)};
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
// spectrum of a block of the offset: 30 59 47 36 22 9 6 3 in entries 0 to 7 (the DC filter at
// rest in every block); of the tone: its peak at entry (e - 1) * 48000 / 1024 = 3000 Hz, e = 65.
TEST_F(FreshPerUserInstall, PlaysAPlaylistIntoTheChosenPluginAsWinampDoes) {
    WriteChoice(Plain);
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
    const int offsetEntries[] = {30, 59, 47, 36, 22, 9, 6, 3};
    for (auto r = renders.begin(); r != second; ++r) {
        ASSERT_EQ(r->Int("sRate"), 44100);
        ASSERT_EQ(r->Int("nCh"), 1);
        std::string entries = (*r)["low0"];
        std::replace(entries.begin(), entries.end(), ',', ' ');
        std::istringstream low(entries);
        for (int expected : offsetEntries) {
            int entry = -1;
            low >> entry;
            EXPECT_EQ(entry, expected) << "entries " << (*r)["low0"];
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

// Silence, then a tone at FFT bin 39 (entry 79), mono at `rate`: `silence` samples of the one,
// `tone` of the other.
wavtest::Bytes SilenceThenTone(int silence, int tone, std::uint32_t rate = 44100) {
    wavtest::Bytes data;
    for (int n = 0; n < silence + tone; ++n) {
        const double v = n < silence ? 0.0 : 8192.0 * std::sin(2 * 3.14159265358979 * 39 * n / 512);
        wavtest::Put16(data, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v))));
    }
    return wavtest::Riff(
        {wavtest::Chunk("fmt ", wavtest::FmtBody({1, 1, rate, 16})), wavtest::Chunk("data", data)});
}

// The player keeps the decoded blocks' frames in a ring with their times and hands over the
// slot after the block nearest to the output time + latencyMs. At 8 kHz a block of 576 samples
// lasts 72 ms, so the two rules part for 1.5 blocks, more than three Renders: 9 blocks of
// silence (5184 samples), then the tone from block 9. That block's slot follows the nearest
// once block 8 is the nearest, from 7.5 blocks = 540 ms: output time 540 - 200 = 340 ms; the
// block that holds the time would bring it only from 648 - 200 = 448 ms. Each Render of the
// module with no delay asks the main window for the output time (wParam 0), which it does after
// the frame was chosen (a loaded machine may put milliseconds between the two, never the other
// way): a frame asked at less than 340 ms is silence, one of the tone asked before 448 ms shows
// the rule, and well after that every frame is the tone's.
TEST_F(WinampFolder, EachRenderGetsTheSlotAfterTheNearestBlock) {
    WriteChoice(NoDelayAsksTheTime);
    const fs::path wav = root / L"тишина, потом тон.wav";
    ASSERT_TRUE(WriteFileBytes(wav, SilenceThenTone(9 * 576, 8000, 8000)));
    std::string out;
    ASSERT_EQ(Run({L"--wav", wav.wstring()}, out), 0) << out;
    const std::vector<Call> renders = Only(Record(), "Render"); // silence's frames are all zero
    constexpr int FirstToneMs = 340; // the output time, in whole ms as the window gives it
    constexpr int HeldBlockMs = 448; // where the block that holds the time would bring the tone
    std::size_t silent = 0, tone = 0, beforeTheHeldBlock = 0;
    int last = 0;
    for (const Call& r : renders) {
        const int position = r.Int("position");
        if (position < last) {
            break; // the track has ended (stopped: 0) between the frame's choice and this ask
        }
        last = position;
        const bool isTone = r.Int("peak0") == 79;
        if (position < FirstToneMs) {
            EXPECT_EQ(r.Int("peak0"), 0) << "output time " << position;
        } else if (position > HeldBlockMs + LoadSlackMs) {
            EXPECT_TRUE(isTone) << "output time " << position << ": peak " << r.Int("peak0");
        }
        silent += r.Int("peak0") == 0;
        tone += isTone;
        beforeTheHeldBlock += isTone && position < HeldBlockMs;
    }
    std::printf("%u renders of silence, %u of the tone (%u before 448 ms)\n",
                static_cast<unsigned>(silent), static_cast<unsigned>(tone),
                static_cast<unsigned>(beforeTheHeldBlock));
    EXPECT_GT(silent, 0u);
    EXPECT_GT(beforeTheHeldBlock, 0u);
}

// A block shorter than 576 samples, the end of a file, gets no frame of its own: 76 whole blocks
// of silence, then 400 samples of the tone, which no Render ever shows.
TEST_F(WinampFolder, AShortLastBlockGetsNoFrame) {
    WriteChoice(Plain);
    const fs::path wav = root / L"тон в коротком блоке.wav";
    ASSERT_TRUE(WriteFileBytes(wav, SilenceThenTone(76 * 576, 400)));
    std::string out;
    ASSERT_EQ(Run({L"--wav", wav.wstring()}, out), 0) << out;
    const std::vector<Call> renders = Only(Record(), "Render");
    ASSERT_GE(renders.size(), 10u) << out;
    for (const Call& r : renders) {
        EXPECT_EQ(r.Int("peak0"), 0) << Events(renders);
    }
}

struct PaceCase {
    const char* name;
    RecorderModule module;
    const wchar_t* tick; // --tick's value; null: none
    double fromMs, toMs; // the mean interval between renders, by hand; `toMs` the slack of a
                         // loaded machine, which can only make it longer
};

void PrintTo(const PaceCase& c, std::ostream* os) {
    *os << c.name; // failures name the case, not its bytes
}

class RenderPace : public WinampFolder, public testing::WithParamInterface<PaceCase> {};

// Each turn ends with Sleep(delayMs), delayMs read afresh: a module that sets 100 in Init gets
// about 10 renders a second, one that sets 0 as many as the machine gives. With the timer's
// tick of a stock Windows, 15.625 ms, a Sleep(25) lasts until the second tick after it began:
// 31.25 ms, 32 renders a second.
TEST_P(RenderPace, FollowsDelayMsAndTheTick) {
    const PaceCase& c = GetParam();
    WriteChoice(c.module);
    std::vector<std::wstring> args = {L"--wav", SoundFile("PlaylistOffset")};
    if (c.tick != nullptr) {
        args.insert(args.end(), {L"--tick", c.tick});
    }
    std::string out;
    ASSERT_EQ(Run(args, out), 0) << out;
    const std::vector<Call> renders = SoundRenders(Record());
    ASSERT_GE(renders.size(), 3u) << out;
    const double meanMs = (renders.back().t - renders.front().t) / (renders.size() - 1);
    std::printf("%u renders, %.2f ms apart on average: %.1f a second\n",
                static_cast<unsigned>(renders.size()), meanMs, 1000 / meanMs);
    EXPECT_GE(meanMs, c.fromMs);
    EXPECT_LE(meanMs, c.toMs);
}

const PaceCase PaceCases[] = {
    {"DelayMsOf100SetInInitGivesTenRendersASecond", SlowDelay, nullptr, 99, 200},
    // Well below the 25 ms a fallback would give, also on a loaded machine.
    {"DelayMsOf0RendersWithoutWaiting", NoDelay, nullptr, 0, 15},
    // The first interval alone may be as short as the 25 ms asked.
    {"AStockWindowsTickMakesSleep25Last31Ms", Plain, L"15.625", 30, 60},
};

INSTANTIATE_TEST_SUITE_P(Modules, RenderPace, testing::ValuesIn(PaceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// No Render while paused: the one gap between renders is the pause, and the clock stands
// meanwhile (the track plays on afterwards, all of its 1.0 s rendered). The pause begins at the
// first check of the clock at 0.3 s or later, at most a gap between renders after the last
// render before it; the track ends, likewise, at most a gap after its last render.
TEST_F(WinampFolder, NoRenderWhilePaused) {
    WriteChoice(Plain);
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
    WriteChoice(Plain);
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
    WriteChoice(Plain);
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
    WriteChoice(InitFails);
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

struct StopCase {
    const char* name;
    bool byPlayer; // started by the player's settings (autoexec on), else by hand
    const char* told;
};

void PrintTo(const StopCase& c, std::ostream* os) {
    *os << c.name; // failures name the case, not its bytes
}

class NonZeroRender : public WinampFolder, public testing::WithParamInterface<StopCase> {};

// A non-zero Render: Quit at once, no zero frame, FreeLibrary; with visplugin_autoexec on the
// player starts the plug-in again at the next track, on a vis thread of its own, and the same
// happens there.
TEST_P(NonZeroRender, EndsThePluginAndAutoexecStartsItAgainAtTheNextTrack) {
    const StopCase& c = GetParam();
    WriteChoice(AsksToStop);
    std::vector<std::wstring> args =
        c.byPlayer ? std::vector<std::wstring>{L"--player", player.wstring()} : Picked(AsksToStop);
    args.insert(args.end(),
                {L"--wav", SoundFile("PlaylistOffset"), L"--wav", SoundFile("PlaylistOffset")});
    std::string out;
    ASSERT_EQ(RunVishost(args, out), 0) << out;
    EXPECT_NE(out.find("Render returned 1: the module asked to stop\n"), std::string::npos) << out;
    EXPECT_NE(out.find(c.told), std::string::npos) << out;
    const std::vector<Call> calls = Record();
    const std::size_t starts = c.byPlayer ? 2 : 1;
    const std::size_t listing = c.byPlayer ? 0 : 1; // --plugins loads it once to list it
    const std::vector<Call> inits = Only(calls, "Init");
    ASSERT_EQ(inits.size(), starts) << Events(calls);
    EXPECT_EQ(Only(calls, "Load").size(), listing + starts) << Events(calls);
    EXPECT_EQ(Only(calls, "Unload").size(), listing + starts) << Events(calls);
    EXPECT_EQ(Only(calls, "Render").size(), starts * StopAfter) << Events(calls);
    EXPECT_EQ(SoundRenders(calls).size(), starts * StopAfter) << "no zero frame";
    const std::vector<Call> quits = Only(calls, "Quit");
    ASSERT_EQ(quits.size(), starts) << Events(calls);
    // Each start: Init, its renders, Quit at once, FreeLibrary.
    std::size_t start = 0;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].event != "Quit") {
            continue;
        }
        EXPECT_EQ(calls[i - 1].event, "Render") << Events(calls);
        EXPECT_LT(calls[i].t - calls[i - 1].t, RecorderDelayMs + LoadSlackMs); // at once
        EXPECT_EQ(calls.at(i + 1).event, "Unload") << Events(calls);
        EXPECT_EQ(calls[i].thread, inits[start++].thread);
    }
    if (c.byPlayer) {
        EXPECT_NE(inits[0].thread, inits[1].thread) << "the same vis thread again";
    }
}

const StopCase StopCases[] = {
    {"ByThePlayersSettings", true,
     "Started again at track 2, as Winamp does on play with visplugin_autoexec on\n"},
    {"ByHand", false, "Not started again at track 2: visplugin_autoexec is off\n"},
};

INSTANTIATE_TEST_SUITE_P(Starts, NonZeroRender, testing::ValuesIn(StopCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct CrashCase {
    const char* name;
    RecorderModule module;
    const char* call;
    std::size_t renders; // before the crash: at least these many
    bool quit;           // Quit comes
};

void PrintTo(const CrashCase& c, std::ostream* os) {
    *os << c.name; // failures name the case, not its bytes
}

class PluginCrash : public WinampFolder, public testing::WithParamInterface<CrashCase> {};

// Init, Render and Quit run under structured exception handling: a crash is one line that names
// the call and the plug-in, Quit still follows a crashed Render (not a crashed Init), the DLL
// is freed, and vishost exits 1.
TEST_P(PluginCrash, IsOneLineAndExits1) {
    const CrashCase& c = GetParam();
    WriteChoice(c.module);
    std::string out;
    EXPECT_EQ(Run({L"--wav", SoundFile("PlaylistOffset"), L"--seconds", L"0.5"}, out), 1) << out;
    const std::string line =
        "vishost: " + Utf8(vis / RecorderName) + ": module " + std::to_string(c.module) + " \"";
    const std::size_t at = out.find(line);
    ASSERT_NE(at, std::string::npos) << out;
    const std::string told = out.substr(at, out.find('\n', at) - at);
    EXPECT_NE(told.find(std::string("\": ") + c.call +
                        " crashed: exception 0xC0000005 (access violation) at 0x"),
              std::string::npos)
        << told;
    EXPECT_EQ(out.find(" crashed: "), out.rfind(" crashed: ")) << "one line:\n" << out;
    const std::vector<Call> calls = Record();
    EXPECT_GE(Only(calls, "Render").size(), c.renders) << Events(calls);
    EXPECT_EQ(Only(calls, "Quit").size(), c.quit ? 1u : 0u) << Events(calls);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().event, "Unload") << Events(calls);
    if (c.module == CrashesInRender) {
        const std::vector<Call> renders = Only(calls, "Render");
        EXPECT_EQ(renders.size(), static_cast<std::size_t>(CrashAfter)) << Events(calls);
        EXPECT_EQ(calls[calls.size() - 2].event, "Quit") << Events(calls);
    }
}

const CrashCase CrashCases[] = {
    {"InInitNoRenderNoQuit", CrashesInInit, "Init", 0, false},
    {"InRenderQuitStillComes", CrashesInRender, "Render", CrashAfter, true},
    {"InQuit", CrashesInQuit, "Quit", 1, true},
};

INSTANTIATE_TEST_SUITE_P(Calls, PluginCrash, testing::ValuesIn(CrashCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each turn of the vis thread takes one message, if there is one, and then no Render: the three
// messages posted in the 5th Render come one a turn, each after a Sleep(25), before the 6th
// Render; the WM_QUIT posted in the 8th ends the plug-in with Quit on the next turn.
TEST_F(WinampFolder, OneMessageATurnAndWmQuitEndsThePlugin) {
    WriteChoice(PostsMessages);
    std::string out;
    ASSERT_EQ(Run({L"--wav", SoundFile("PlaylistOffset")}, out), 0) << out;
    EXPECT_NE(out.find("Quit: a WM_QUIT came to the plug-in's thread\n"), std::string::npos) << out;
    const std::vector<Call> calls = Record();
    std::vector<Call> turns; // the renders and the messages, in order
    std::copy_if(calls.begin(), calls.end(), std::back_inserter(turns),
                 [](const Call& c) { return c.event == "Render" || c.event == "Message"; });
    ASSERT_EQ(turns.size(), static_cast<std::size_t>(QuitAt + 3)) << Events(calls);
    for (std::size_t i = 0; i < turns.size(); ++i) {
        const bool message = i >= PostAt && i < PostAt + 3;
        EXPECT_EQ(turns[i].event, message ? "Message" : "Render") << i << ": " << Events(calls);
        if (i > 0) {
            EXPECT_GE(turns[i].t - turns[i - 1].t, RecorderDelayMs - 2) << "turn " << i;
        }
    }
    const auto quit =
        std::find_if(calls.begin(), calls.end(), [](const Call& c) { return c.event == "Quit"; });
    ASSERT_NE(quit, calls.end()) << Events(calls);
    EXPECT_EQ((quit - 1)->event, "Render");
    EXPECT_EQ((quit + 1)->event, "Unload");
    EXPECT_EQ(Only(calls, "Init").size(), 1u) << "one track: nothing to start again at";
}

struct WindowCase {
    const char* name;
    bool byPlayer;
};

void PrintTo(const WindowCase& c, std::ostream* os) {
    *os << c.name; // failures name the case, not its bytes
}

class MainWindow : public WinampFolder, public testing::WithParamInterface<WindowCase> {};

// hwndParent answers WM_WA_IPC as the player's main window does: the version, whether it plays
// (1, 3 while paused, 1 again, 0 once stopped), the output time, the settings file and folder
// and the plug-in folder in the ANSI code page (the settings the player's folder leads to, or
// without it the plug-in's own folder), the vis window set and got back, that a vis plug-in
// runs; 0 for the embedded-window interface and for any request it does not know.
TEST_P(MainWindow, AnswersAsThePlayersDoes) {
    const WindowCase& c = GetParam();
    WriteChoice(AsksTheMainWindow);
    std::vector<std::wstring> args = c.byPlayer
                                         ? std::vector<std::wstring>{L"--player", player.wstring()}
                                         : Picked(AsksTheMainWindow);
    args.insert(args.end(), {L"--wav", SoundFile("PlaylistOffset"), L"--pause", L"0.3:0.3"});
    std::string out;
    ASSERT_EQ(RunVishost(args, out), 0) << out;
    const std::vector<Call> calls = Record();
    const std::vector<Call> answers = Only(calls, "Answers");
    ASSERT_EQ(answers.size(), 1u) << Events(calls);
    const Call& a = answers[0];
    EXPECT_EQ(a["version"], "5066");
    EXPECT_EQ(a.Int("playing"), 1);
    EXPECT_EQ(a.Int("position"), 0);
    EXPECT_EQ(a.Int("length"), 1); // 1.0057 s
    const fs::path folder = c.byPlayer ? settings : vis;
    const fs::path file = folder / L"Winamp.ini"; // the player's name for it, whatever the file's
    EXPECT_EQ(FromHex(a["inidir"]), AnsiFromWide(folder.wstring()));
    EXPECT_EQ(FromHex(a["inifile"]), AnsiFromWide(file.wstring()));
    EXPECT_EQ(FromHex(a["plugindir"]), AnsiFromWide(vis.wstring()));
    EXPECT_EQ(a.Int("embed"), 0);
    EXPECT_EQ(a.Int("setvis"), 0);
    EXPECT_EQ(a.Int("getvis"), 1);
    EXPECT_EQ(a.Int("visrunning"), 1);
    EXPECT_EQ(a.Int("unknown"), 0);
    std::vector<int> states;
    for (const Call& p : Only(calls, "Playing")) {
        states.push_back(p.Int("state"));
    }
    EXPECT_EQ(states, (std::vector<int>{1, 3, 1, 0})) << Events(calls);
    // Asked within each Render: playing, but for one a pause or the stop may have just
    // overtaken.
    const std::vector<Call> renders = SoundRenders(calls);
    std::size_t playing = 0;
    for (const Call& r : renders) {
        playing += r.Int("playing") == 1;
        EXPECT_LE(r.Int("position"), 1006);
    }
    EXPECT_GE(playing + 2, renders.size()) << Events(calls);
}

const WindowCase WindowCases[] = {{"ForThePlayersSettings", true},
                                  {"ForAPluginStartedByHand", false}};

INSTANTIATE_TEST_SUITE_P(Starts, MainWindow, testing::ValuesIn(WindowCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct PriorityCase {
    const char* name;
    const char* setting; // winamp.ini's line; empty: none
    int priority;        // GetThreadPriority on the vis thread
};

void PrintTo(const PriorityCase& c, std::ostream* os) {
    *os << c.name; // failures name the case, not its bytes
}

class VisThread : public WinampFolder, public testing::WithParamInterface<PriorityCase> {};

// The vis thread runs at the priority visplugin_priority names (0 idle to 4 highest, 2 normal,
// the default), and the player has set its DLL folder to <player folder>\Shared.
TEST_P(VisThread, RunsAtThePriorityTheSettingsNameWithThePlayersDllFolder) {
    const PriorityCase& c = GetParam();
    WriteChoice(Plain, c.setting);
    std::string out;
    ASSERT_EQ(Run({L"--wav", SoundFile("PlaylistOffset"), L"--seconds", L"0.1"}, out), 0) << out;
    const std::vector<Call> inits = Only(Record(), "Init");
    ASSERT_EQ(inits.size(), 1u) << out;
    EXPECT_EQ(inits[0].Int("priority"), c.priority);
    EXPECT_EQ(FromHex(inits[0]["dlldir"]), Utf8(player / L"Shared"));
}

const PriorityCase PriorityCases[] = {
    {"NormalByDefault", "", THREAD_PRIORITY_NORMAL},
    {"Priority0IsIdle", "visplugin_priority=0\r\n", THREAD_PRIORITY_IDLE},
    {"Priority1IsBelowNormal", "visplugin_priority=1\r\n", THREAD_PRIORITY_BELOW_NORMAL},
    {"Priority4IsHighest", "visplugin_priority=4\r\n", THREAD_PRIORITY_HIGHEST},
    {"Priority7IsNormal", "visplugin_priority=7\r\n", THREAD_PRIORITY_NORMAL},
};

INSTANTIATE_TEST_SUITE_P(Settings, VisThread, testing::ValuesIn(PriorityCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A module with spectrumNch and waveformNch 1 gets channel 0 only: channel 1 of both keeps
// what the module put there.
TEST_F(WinampFolder, TheChannelsNotAskedForAreLeftAsTheyWere) {
    WriteChoice(OneChannel);
    std::string out;
    ASSERT_EQ(Run({L"--wav", SoundFile("PlaylistTone3kHz"), L"--seconds", L"0.3"}, out), 0) << out;
    const std::vector<Call> renders = SoundRenders(Record());
    ASSERT_GE(renders.size(), 3u) << out;
    for (const Call& r : renders) {
        EXPECT_EQ(r.Int("kept1"), 1);
        EXPECT_EQ(r.Int("peak0"), 65); // 3 kHz at 48 kHz
    }
}

// ---- what --player says when the settings start nothing -------------------------------------

struct NothingCase {
    const char* name;
    const char* settings; // winamp.ini's lines after VISDir; null: no winamp.ini
    // The whole line, from the settings file's and the vis folder's paths.
    std::string (*line)(const std::string& ini, const std::string& vis);
};

void PrintTo(const NothingCase& c, std::ostream* os) {
    *os << c.name; // failures name the case, not its bytes
}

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

// What the line says after the setting, for autoexec off.
const std::string Todo = "): tick \"Autoexecute visualization plug-in on play\" under Options > "
                         "Preferences > Plug-ins > Visualization, or, with Winamp closed, set "
                         "visplugin_autoexec=1 there.";
const std::string NoAutoexec = "Winamp starts no visualization plug-in on play (";

const NothingCase NothingCases[] = {
    {"AutoexecOff",
     "visplugin_name=vis_recorder.dll\r\nvisplugin_num=0\r\nvisplugin_autoexec=0\r\n",
     [](const std::string& ini, const std::string&) {
         return NoAutoexec + "visplugin_autoexec=0 in " + ini + Todo;
     }},
    // The player keeps it in one byte: 256 is 0 there.
    {"Autoexec256IsOff",
     "visplugin_name=vis_recorder.dll\r\nvisplugin_num=0\r\nvisplugin_autoexec=256\r\n",
     [](const std::string& ini, const std::string&) {
         return NoAutoexec + "visplugin_autoexec=256 in " + ini +
                ", which Winamp keeps in one byte: 0" + Todo;
     }},
    {"AutoexecNotSet", "visplugin_name=vis_recorder.dll\r\n",
     [](const std::string& ini, const std::string&) {
         return NoAutoexec + "no visplugin_autoexec in " + ini + ", and Winamp's default is 0" +
                Todo;
     }},
    // No file to set anything in: what makes it.
    {"NoWinampIniYet", nullptr,
     [](const std::string& ini, const std::string&) {
         return NoAutoexec + ini +
                " is not there yet: Winamp makes it when it first runs, with none chosen): run "
                "the plug-in's installer, which makes it, or start Winamp, choose a plug-in under "
                "Options > Preferences > Plug-ins > Visualization and tick \"Autoexecute "
                "visualization plug-in on play\".";
     }},
    {"NoPluginChosen", "visplugin_autoexec=1\r\n",
     [](const std::string& ini, const std::string&) {
         return "No visualization plug-in is chosen in " + ini +
                " (visplugin_name is not set): choose one under Options > Preferences > "
                "Plug-ins > Visualization, or run the plug-in's installer.";
     }},
    {"ChosenPluginMissing", "visplugin_name=vis_gone.dll\r\nvisplugin_autoexec=1\r\n",
     [](const std::string& ini, const std::string& vis) {
         return vis + "\\vis_gone.dll is not there, though visplugin_name in " + ini +
                " names it: install the plug-in there, or choose another under Options > "
                "Preferences > Plug-ins > Visualization.";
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
                       " choose it; choose another under Options > Preferences > Plug-ins > "
                       "Visualization\n");
}

// ---- the layouts' table: what the player starts, vishost starts ---------------------------

// How vishost's line opens for the first reason the player starts nothing.
std::string ReasonOpening(const layouts::Layout& row, const testplayer::LaidOutLayout& laid) {
    switch (FirstReason(row.nothing)) {
    case layouts::AutoexecOff:
        return "Winamp starts no visualization plug-in on play (";
    case layouts::NoPluginChosen:
        return "No visualization plug-in is chosen in " + laid.Utf8(row.winampIni);
    case layouts::PluginFileMissing:
        return laid.Utf8(row.plugin) + " is not there, though visplugin_name in " +
               laid.Utf8(row.winampIni);
    default:
        return "(a reason vishost cannot meet here)";
    }
}

class PlayerLayout : public testing::TestWithParam<layouts::Layout> {};

// The row laid out with the recording plug-in at its plug-in's path: vishost follows the
// settings to it, names the settings file and the vis folder (with a note where the player has
// one of them as a relative path) and starts the row's module; or starts nothing and says why.
TEST_P(PlayerLayout, VishostStartsWhatThePlayerStarts) {
    const layouts::Layout& row = GetParam();
    const TempFolder root(L"players with spaces");
    const testplayer::LaidOutLayout laid(row, root.path(), Bin(L"winamp_stub.exe"),
                                         Bin(L"test_plugins\\recording_plugin.dll"));
    ASSERT_TRUE(laid.ok()) << "the row's files could not be laid out, or were there";
    ChildProcess vishost = Start(
        {Bin(L"vishost.exe"), L"--player", laid.Path("<player>").wstring(), L"--seconds", L"0.3"});
    const int code = vishost.Wait(PlayTimeoutMs);
    const std::string out = vishost.Output();
    if (row.nothing != 0) {
        EXPECT_EQ(code, 1) << out;
        const std::string opening = "vishost: " + ReasonOpening(row, laid);
        EXPECT_EQ(out.rfind(opening, 0), 0u) << opening << "\n" << out;
        EXPECT_EQ(out.find('\n'), out.size() - 1) << "one line:\n" << out;
        return;
    }
    ASSERT_EQ(code, 0) << out;
    EXPECT_NE(out.find("Settings: " + laid.Utf8(row.winampIni) + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Vis folder: " + laid.Utf8(row.visFolder) + "\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("\nNote: ") != std::string::npos, row.relative != layouts::NoneRelative)
        << out;
    EXPECT_NE(out.find("Unloaded " + laid.Utf8(row.plugin) + "\n"), std::string::npos) << out;
    const std::vector<Call> inits =
        Only(ReadRecord(laid.Path(row.plugin).wstring() + L".log"), "Init");
    ASSERT_EQ(inits.size(), 1u) << out;
    EXPECT_EQ(inits[0].Int("module"), row.module);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, PlayerLayout,
    testing::ValuesIn(layouts::LayoutsNamed({
        // the player's own examples of its expansion ({26}\Winamp is below, with the lock)
        "WinampProgramDir",
        "PercentAtTheEnd",
        "PercentInTheMiddle",
        "DoublePercentWritesNothing",
        "UnsetVariableWritesNothing",
        "UnclosedBraceLeavesARelativePath",
        "BraceWithoutDigitsIsTheDesktop",
        // and more of what players have
        "EnvironmentVariable",
        "FolderThatFailsWritesNothing",
        "Utf16PathsIniAndCyrillicSettingsWithoutUtf8",
        "VisDirTakenAsItStands",
        "PortableWithRelativeInidirAndVisDir",
        "SwitchesKeptInOneByte",
        "ChosenFileMissing",
    })),
    [](const auto& info) { return std::string(info.param.name); });

// The player's own per-user settings folder, {26}\Winamp, which the installer's tests use too:
// their lock (ctest gives it to every test named FreshPerUserInstall...).
INSTANTIATE_TEST_SUITE_P(FreshPerUserInstall, PlayerLayout,
                         testing::ValuesIn(layouts::LayoutsNamed({
                             "PerUserAsWinampsInstallerSetsItUp",
                             "PerUserBeforeThePlayerFirstRan",
                             "InifileNameTakenInTheSettingsFolder",
                             "NamesOfPathsIniIgnoreCaseAndOtherSections",
                         })),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
