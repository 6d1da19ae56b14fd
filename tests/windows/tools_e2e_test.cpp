// The tools end to end under Wine: vishost.exe plays sounds into the real DLL while this test,
// in another process, reads the region; bandmon.exe reads a region this test publishes.
#include "child_process.h"
#include "dialogs.h"
#include "plugin_harness.h"
#include "text.h"
#include "vishost_watch.h"
#include "wav_test_support.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr int ToneRate = 44100;
constexpr double ToneSeconds = 0.5;
constexpr double ToneAmplitude = 8192.0; // -12 dBFS: Winamp's spectrum holds its bins at 255
constexpr wchar_t InstalledName[] = L"vis_quorvantis2.dll"; // what users put in Plugins

// A folder of this test's own under the temporary folder, removed with all it holds.
class TempFolder {
public:
    explicit TempFolder(const std::wstring& name) {
        static int count = 0;
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        root_ = std::wstring(temp) + L"quorvantis_tools_" + std::to_wstring(GetCurrentProcessId()) +
                L"_" + std::to_wstring(++count);
        path = root_ + L"\\" + name;
        for (std::size_t at = root_.size(); at != std::wstring::npos;
             at = path.find(L'\\', at + 1)) {
            CreateDirectoryW(path.substr(0, at).c_str(), nullptr); // the parents first
        }
        EXPECT_TRUE(CreateDirectoryW(path.c_str(), nullptr)) << Utf8FromWide(path);
    }
    ~TempFolder() { Remove(root_); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::wstring operator/(const std::wstring& file) const { return path + L"\\" + file; }

    std::wstring path;

private:
    std::wstring root_;

    static void Remove(const std::wstring& folder) {
        WIN32_FIND_DATAW found;
        const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = found.cFileName;
                if (name == L"." || name == L"..") {
                    continue;
                }
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                    Remove(folder + L"\\" + name);
                } else {
                    DeleteFileW((folder + L"\\" + name).c_str());
                }
            } while (FindNextFileW(search, &found));
            FindClose(search);
        }
        RemoveDirectoryW(folder.c_str());
    }
};

bool WriteFileBytes(const std::wstring& path, const std::vector<std::uint8_t>& bytes) {
    const HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD written = 0;
    const bool ok =
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
        written == bytes.size();
    return CloseHandle(file) && ok;
}

// A 16-bit mono PCM file: the 44-byte canonical header, then the samples.
std::vector<std::uint8_t> MonoWav(const std::vector<std::int16_t>& samples) {
    wavtest::Bytes data;
    for (std::int16_t sample : samples) {
        wavtest::Put16(data, static_cast<std::uint16_t>(sample));
    }
    return wavtest::Riff({wavtest::Chunk("fmt ", wavtest::FmtBody({1, 1, ToneRate, 16})),
                          wavtest::Chunk("data", data)});
}

// A pure tone of `frames` samples at `hz`.
std::vector<std::uint8_t> ToneWavAt(double hz, std::size_t frames) {
    std::vector<std::int16_t> tone(frames);
    for (std::size_t n = 0; n < tone.size(); ++n) {
        tone[n] = static_cast<std::int16_t>(
            std::lround(ToneAmplitude * std::sin(2.0 * Pi * hz * n / ToneRate)));
    }
    return MonoWav(tone);
}

// Half a second of a pure tone at the frequency of FFT bin `fftBin` of Winamp's 512-point
// transform.
std::vector<std::uint8_t> ToneWav(std::size_t fftBin) {
    return ToneWavAt(fftBin * static_cast<double>(ToneRate) / 512,
                     static_cast<std::size_t>(ToneSeconds * ToneRate));
}

struct ToneCase {
    const char* name;
    std::size_t band;
    std::size_t fftBin; // the FFT bin inside the band's three-entry window
};

class ToneThroughVishost : public testing::TestWithParam<ToneCase> {};

// A pure tone at the frequency of FFT bin k (a high byte of 32) gives m_k = 256, held at 255,
// and m_(k-1) = m_(k+1) = 128: entry 2k+1 is 255, entries 2k and 2k+2 round((255 + 128) / 2) =
// 192, entries 2k-1 and 2k+3 128. The band whose window (centre - 1 .. centre + 1) holds entry
// 2k+1 and lies in 2k-1..2k+2 sums 639 (centre 2k+1) or 575 (centre 2k): / 3 * gain / 10, held
// at 255 for every gain here; the other bands stay below it.
TEST_P(ToneThroughVishost, LightsItsBandThenSilenceGivesZeros) {
    const ToneCase c = GetParam();
    TempFolder folder(L"tone");
    const std::wstring wav = folder / L"tone.wav";
    ASSERT_TRUE(WriteFileBytes(wav, ToneWav(c.fftBin)));

    ChildProcess vishost = Start({Bin(L"vishost.exe"), Plugin(), L"--wav", wav});
    Watched w;
    WatchWhilePlaying(vishost, c.band, w);
    ExpectOnlyBandLit(w.best, c.band);
    // Winamp's last frame on stop is all zero.
    for (std::size_t b = 0; b < BandCount; ++b) {
        EXPECT_EQ(w.after[b], 0) << "band " << b << " after the end";
    }
}

// Band 5: centre entry 13, bin 6 (517 Hz); band 10: centre 78, bin 39 (3.36 kHz);
// band 15: centre 274, bin 137 (11.8 kHz).
const ToneCase ToneCases[] = {
    {"Band5At517Hz", 5, 6},
    {"Band10At3360Hz", 10, 39},
    {"Band15At11800Hz", 15, 137},
};

INSTANTIATE_TEST_SUITE_P(Bands, ToneThroughVishost, testing::ValuesIn(ToneCases),
                         [](const auto& info) { return std::string(info.param.name); });

void ExpectAWholeRun(const std::string& out) {
    EXPECT_NE(out.find("Header: version 0x101, \"Quorvantis vis-plugin for WinAmp2\""),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Init returned 0"), std::string::npos) << out;
    EXPECT_NE(out.find("Frames rendered: "), std::string::npos) << out;
    EXPECT_NE(out.find("Mean cost of one Render"), std::string::npos) << out;
    EXPECT_NE(out.find("Unloaded"), std::string::npos) << out;
}

class Profiles : public testing::TestWithParam<const wchar_t*> {};

TEST_P(Profiles, RunThePluginToTheEnd) {
    ChildProcess vishost =
        Start({Bin(L"vishost.exe"), Plugin(), L"--seconds", L"0.3", L"--profile", GetParam()});
    ASSERT_EQ(vishost.Wait(RunTimeoutMs), 0) << vishost.Output();
    ExpectAWholeRun(vishost.Output());
}

const wchar_t* const ProfileNames[] = {L"winamp", L"timer", L"wrapper", L"decoder"};

std::string NameOf(const testing::TestParamInfo<const wchar_t*>& info) {
    return Utf8FromWide(info.param);
}

INSTANTIATE_TEST_SUITE_P(All, Profiles, testing::ValuesIn(ProfileNames), NameOf);

struct FailedInitCase {
    const wchar_t* profile;
    int exitCode;
    const char* told;
};

class FailedInit : public testing::TestWithParam<FailedInitCase> {};

// A mutex holding the region's name makes the plug-in's Init fail; each profile then does what
// its player does.
TEST_P(FailedInit, EndsAsItsPlayerDoes) {
    const FailedInitCase& c = GetParam();
    HANDLE mutex = CreateMutexA(nullptr, FALSE, SharedRegionName);
    ASSERT_NE(mutex, nullptr);
    ChildProcess vishost =
        Start({Bin(L"vishost.exe"), Plugin(), L"--seconds", L"0.2", L"--profile", c.profile});
    EXPECT_EQ(vishost.Wait(RunTimeoutMs), c.exitCode) << vishost.Output();
    CloseHandle(mutex);
    const std::string out = vishost.Output();
    EXPECT_NE(out.find("Init failed: it returned 1; "), std::string::npos) << out;
    EXPECT_NE(out.find(c.told), std::string::npos) << out;
}

const FailedInitCase FailedInitCases[] = {
    {L"winamp", 1, "Winamp neither renders nor calls Quit"},
    {L"timer", 0, "this host ignores it and renders anyway"},
    {L"wrapper", 1, "the wrapper calls Quit all the same"},
    {L"decoder", 1, "this host neither renders nor calls Quit"},
};

INSTANTIATE_TEST_SUITE_P(All, FailedInit, testing::ValuesIn(FailedInitCases),
                         [](const auto& info) { return Utf8FromWide(info.param.profile); });

// ---- the decoder profile ------------------------------------------------------------------

// Config before Init, its box closed by vishost itself; then one Render per decoded block of
// 576 samples: 2 s of the built-in signal are 2 * 44100 = 88200 samples, 153 whole blocks and a
// short one, 154 renders (76.6 a second), whatever delayMs says. On stop no zeroed frame: the
// region keeps the last levels.
TEST(DecoderProfile, ConfigBeforeInitThenARenderPerBlockAndTheLastLevelsStay) {
    ChildProcess vishost =
        Start({Bin(L"vishost.exe"), Plugin(), L"--seconds", L"2", L"--profile", L"decoder"});
    Watched w;
    WatchWhilePlaying(vishost, 0, w);
    const std::string out = vishost.Output();
    ExpectAWholeRun(out);
    const std::size_t config = out.find("Config: called before Init");
    const std::size_t dismissed = out.find("Config returned once vishost had dismissed its box\n");
    const std::size_t init = out.find("Init returned 0");
    ASSERT_NE(config, std::string::npos) << out;
    ASSERT_NE(dismissed, std::string::npos) << out;
    EXPECT_LT(config, dismissed) << out;
    EXPECT_LT(dismissed, init) << out;
    EXPECT_NE(out.find("Frames rendered: 154\n"), std::string::npos) << out;
    EXPECT_TRUE(std::any_of(w.after, w.after + BandCount, [](std::uint8_t v) { return v > 0; }))
        << "the region was left all zero";
}

// The decoder's entry i is bin i + 1 of its 1152-point transform, (i + 1) * 44100 / 1152 Hz. A
// tone there lights entry i and half of entries i - 1 and i + 1; the band whose window
// (centre - 1 .. centre + 1) is exactly those is the one with centre i.
struct DecoderToneCase {
    const char* name;
    std::size_t band;
    double hz; // (centre + 1) * 44100 / 1152
};

class DecoderTone : public testing::TestWithParam<DecoderToneCase> {};

// Forty whole blocks of the tone, so that the last frame is all tone; its levels stay after
// the end.
TEST_P(DecoderTone, LightsItsBandAndItsLevelsStay) {
    const DecoderToneCase c = GetParam();
    constexpr std::size_t Blocks = 40;
    constexpr std::size_t BlockSamples = 576;
    TempFolder folder(L"decoder tone");
    const std::wstring wav = folder / L"tone.wav";
    ASSERT_TRUE(WriteFileBytes(wav, ToneWavAt(c.hz, Blocks * BlockSamples)));

    ChildProcess vishost =
        Start({Bin(L"vishost.exe"), Plugin(), L"--wav", wav, L"--profile", L"decoder"});
    Watched w;
    WatchWhilePlaying(vishost, c.band, w);
    ExpectOnlyBandLit(w.best, c.band);
    ExpectOnlyBandLit(w.after, c.band);
    EXPECT_NE(vishost.Output().find("Frames rendered: 40\n"), std::string::npos)
        << vishost.Output();
}

// Band 8: centre 38, 39 * 44100 / 1152 = 1492.97 Hz; band 10: centre 78, 79 * 44100 / 1152 =
// 3024.22 Hz; band 15: centre 274, 275 * 44100 / 1152 = 10527.34 Hz.
const DecoderToneCase DecoderToneCases[] = {
    {"Band8At1493Hz", 8, 39 * 44100.0 / 1152},
    {"Band10At3024Hz", 10, 79 * 44100.0 / 1152},
    {"Band15At10527Hz", 15, 275 * 44100.0 / 1152},
};

INSTANTIATE_TEST_SUITE_P(Bands, DecoderTone, testing::ValuesIn(DecoderToneCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VishostConfig, ReturnsOnceTheBoxIsDismissed) {
    ChildProcess vishost = Start({Bin(L"vishost.exe"), Plugin(), L"--config"});
    ASSERT_TRUE(vishost.started()) << vishost.startError();
    HWND box = nullptr;
    for (DWORD start = GetTickCount();
         box == nullptr && vishost.Running() && GetTickCount() - start < RegionWaitMs; Sleep(10)) {
        box = FindDialogOfProcess(vishost.id());
    }
    ASSERT_NE(box, nullptr) << "no Config box:\n" << vishost.Output();
    EXPECT_TRUE(vishost.Running()) << "Config returned before its box was dismissed";
    DismissDialog(box);
    ASSERT_EQ(vishost.Wait(RunTimeoutMs), 0) << vishost.Output();
    EXPECT_NE(vishost.Output().find("Config returned"), std::string::npos) << vishost.Output();
}

struct BadWavCase {
    const char* name;
    std::vector<std::uint8_t> bytes; // empty: the file is not created
    const char* message;
};

class VishostBadWav : public testing::TestWithParam<BadWavCase> {};

// The reader's messages are tested natively; here the program names the file, says what is
// wrong on one line and exits 1 before loading the plug-in.
TEST_P(VishostBadWav, NamesTheFileAndExits1) {
    const BadWavCase& c = GetParam();
    TempFolder folder(L"bad");
    const std::wstring path = folder / (WideFromUtf8(c.name) + L".wav");
    if (!c.bytes.empty()) {
        ASSERT_TRUE(WriteFileBytes(path, c.bytes));
    }
    ChildProcess vishost = Start({Bin(L"vishost.exe"), Plugin(), L"--wav", path});
    EXPECT_EQ(vishost.Wait(RunTimeoutMs), 1);
    const std::string out = vishost.Output();
    const std::string start = "vishost: " + Utf8FromWide(path) + ": " + c.message;
    EXPECT_EQ(out.substr(0, start.size()), start) << out;
    EXPECT_EQ(out.find('\n'), out.size() - 1) << "one line:\n" << out;
}

const BadWavCase BadWavCases[] = {
    // The rest of the line is the system's own wording.
    {"Missing", {}, "cannot open: Windows error 2 ("},
    {"Text",
     {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'a', 'v', 'e', ' ', 'f', 'i', 'l', 'e'},
     "not a RIFF/WAVE file\n"},
    {"HeaderOnly", {'R', 'I', 'F', 'F', 100, 0, 0, 0, 'W', 'A', 'V', 'E'}, "no fmt chunk\n"},
    // A-law, mono, 8 kHz, one sample (0xD5, A-law's silence): a format vishost names and says
    // how to convert.
    {"ALaw",
     wavtest::Riff({wavtest::Chunk("fmt ", wavtest::FmtBody({6, 1, 8000, 8})),
                    wavtest::Chunk("data", {0xD5})}),
     "not playable: A-law (format tag 0x0006); convert it with: sox in.wav -b 16 out.wav\n"},
};

INSTANTIATE_TEST_SUITE_P(Files, VishostBadWav, testing::ValuesIn(BadWavCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- paths as users have them ------------------------------------------------------------

// The plug-in and the sound in folders whose names have Cyrillic letters and spaces: both
// are opened by their wide paths, and the log gives them back in UTF-8 as they are.
TEST(VishostUnicodePaths, PlaysAndNamesThemAsTheyAre) {
    TempFolder folder(L"Плеер с пробелами");
    const std::wstring dll = folder / L"Мой плагин.dll";
    const std::wstring wav = folder / L"тон 517 Гц.wav";
    ASSERT_TRUE(CopyFileW(Plugin().c_str(), dll.c_str(), FALSE));
    ASSERT_TRUE(WriteFileBytes(wav, ToneWav(6)));

    ChildProcess vishost = Start({Bin(L"vishost.exe"), dll, L"--wav", wav});
    Watched w;
    WatchWhilePlaying(vishost, 5, w);
    ExpectOnlyBandLit(w.best, 5);
    const std::string out = vishost.Output();
    EXPECT_NE(out.find("Sound: " + Utf8FromWide(wav) + " (44100 Hz, mono, 16-bit PCM)\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Unloaded " + Utf8FromWide(dll) + "\n"), std::string::npos) << out;
    // The bytes themselves, as a UTF-8 terminal gets them: П is D0 9F.
    EXPECT_NE(out.find("\xD0\x9F\xD0\xBB\xD0\xB5\xD0\xB5\xD1\x80 \xD1\x81 "), std::string::npos)
        << out;
}

// ---- a player's folder -------------------------------------------------------------------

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

    std::string Dir() const { return Utf8FromWide(plugins.path); }

    TempFolder plugins{L"Winamp с пробелами\\Plugins"};
};

TEST_F(PluginFolder, ListsThePluginsAndSkipsTheRestWithTheirReason) {
    ChildProcess vishost = Start({Bin(L"vishost.exe"), L"--plugins", plugins.path});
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
    const std::wstring wav = plugins / L"тон.wav";
    ASSERT_TRUE(WriteFileBytes(wav, ToneWav(39)));
    ChildProcess vishost =
        Start({Bin(L"vishost.exe"), L"--plugins", plugins.path, L"--pick", L"1:0", L"--wav", wav});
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
        Start({Bin(L"vishost.exe"), L"--plugins", plugins.path, L"--pick", GetParam().pick});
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
    TempFolder empty(L"Пустая папка");
    ChildProcess vishost = Start({Bin(L"vishost.exe"), L"--plugins", empty.path});
    EXPECT_EQ(vishost.Wait(RunTimeoutMs), 0);
    EXPECT_EQ(vishost.Output(),
              "Visualization plug-ins in " + Utf8FromWide(empty.path) + ": none (no vis_*.dll)\n");
}

TEST(PluginFolderMissing, SaysSoAndExits1) {
    TempFolder parent(L"parent");
    const std::wstring missing = parent / L"нет такой";
    ChildProcess vishost = Start({Bin(L"vishost.exe"), L"--plugins", missing});
    EXPECT_EQ(vishost.Wait(RunTimeoutMs), 1);
    const std::string start =
        "vishost: " + Utf8FromWide(missing) + ": cannot read the folder: Windows error ";
    EXPECT_EQ(vishost.Output().substr(0, start.size()), start) << vishost.Output();
}

// ---- bandmon -----------------------------------------------------------------------------

// The test plays the plug-in's part: it publishes a region and checks what bandmon makes of it.
class BandmonRegion : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(RegionExists());
        region = RegionHandle::Create();
        ASSERT_TRUE(region.valid());
        for (std::size_t i = 0; i < SharedRegionSize; ++i) {
            region.data()[i] = static_cast<std::uint8_t>(i * 7 + 3); // recognisable
        }
        std::memcpy(region.data() + BandAreaOffset, Levels, BandCount);
        before = region.Bytes();
    }

    // Runs bandmon until it has shown the levels, then closes the region; bandmon's output.
    std::string RunUntilShownThenClose(const std::vector<std::wstring>& args,
                                       const std::string& shown) {
        ChildProcess bandmon = Start(args);
        EXPECT_TRUE(bandmon.started()) << bandmon.startError();
        for (DWORD start = GetTickCount(); bandmon.Output().find(shown) == std::string::npos &&
                                           bandmon.Running() &&
                                           GetTickCount() - start < RunTimeoutMs;) {
            Sleep(5);
        }
        Sleep(SteadyMs); // the levels hold still meanwhile
        region.Close();
        EXPECT_EQ(bandmon.Wait(RunTimeoutMs), 0) << bandmon.Output();
        return bandmon.Output();
    }

    static constexpr DWORD SteadyMs = 1200; // more than the plain output's second
    static constexpr std::uint8_t Levels[BandCount] = {0,   1,   2, 9,  10, 99, 100, 127, 128, 200,
                                                       254, 255, 0, 17, 34, 51, 68,  85,  102, 119};
    const char* LevelsLine = "0 1 2 9 10 99 100 127 128 200 254 255 0 17 34 51 68 85 102 119\n";
    RegionHandle region;
    RegionBytes before;
};

TEST_F(BandmonRegion, OncePrintsTheTwentyLevelsAndWritesNothing) {
    ChildProcess bandmon = Start({Bin(L"bandmon.exe"), L"--once"});
    EXPECT_EQ(bandmon.Wait(RunTimeoutMs), 0);
    EXPECT_EQ(bandmon.Output(), LevelsLine);
    EXPECT_EQ(region.Bytes(), before) << "bandmon changed the region";
}

// Without a console bandmon prints the centres, then a line of levels a second, and it ends
// when the region closes: it holds no handle of its own between readings.
TEST_F(BandmonRegion, PlainOutputEndsWhenTheRegionCloses) {
    const std::string out =
        RunUntilShownThenClose({Bin(L"bandmon.exe"), L"--interval", L"5"}, LevelsLine);
    // The published centre bin c of each band (the middle of its window) is Winamp 5.x's entry
    // c, which stands for (c - 1) * 44100 / 1024 Hz (entry 2k+1 is FFT bin k of 512), rounded:
    // band 0 (c = 1, bin 0) at 0 Hz, band 8 (c = 38) at 1593 Hz, band 19 (c = 430) at 18475.
    std::string centres = "centre Hz:";
    for (const band_model::BandRow& band : band_model::PublishedBands) {
        const int c = band.first + 1;
        centres += " " + std::to_string(std::lround((c - 1) * 44100.0 / 1024));
    }
    const std::string closed = "bandmon: the region has closed: the plug-in has stopped\n";
    ASSERT_EQ(out.rfind(centres + "\n" + LevelsLine, 0), 0u) << out;
    ASSERT_GE(out.size(), closed.size());
    EXPECT_EQ(out.substr(out.size() - closed.size()), closed) << out;
    // The same line a second while the levels hold still, and nothing else.
    const std::string lines =
        out.substr(centres.size() + 1, out.size() - closed.size() - centres.size() - 1);
    for (std::size_t at = 0; at < lines.size(); at += std::strlen(LevelsLine)) {
        ASSERT_EQ(lines.compare(at, std::strlen(LevelsLine), LevelsLine), 0) << out;
    }
}

// The live view drawn with escape sequences (--ansi, as the demo pipes it into a terminal)
// redraws in place and prints no plain line, also while the levels hold still.
TEST_F(BandmonRegion, AnsiLiveViewPrintsNoPlainLineWhileTheLevelsHoldStill) {
    const std::string out =
        RunUntilShownThenClose({Bin(L"bandmon.exe"), L"--interval", L"5", L"--ansi"}, "| 119");
    EXPECT_EQ(out.find(LevelsLine), std::string::npos) << out;
    // The view is drawn once: the levels did not change.
    const std::string row19 = "19  18475 Hz |"; // (430 - 1) * 44100 / 1024, rounded
    const std::size_t first = out.find(row19);
    ASSERT_NE(first, std::string::npos) << out;
    EXPECT_EQ(out.find(row19, first + 1), std::string::npos) << out;
}

TEST(Bandmon, WithoutARegionSaysSoAndExits1) {
    ChildProcess bandmon = Start({Bin(L"bandmon.exe"), L"--once"});
    EXPECT_EQ(bandmon.Wait(RunTimeoutMs), 1);
    EXPECT_EQ(bandmon.Output(), "bandmon: no shared region \"QuorvantisMP3Data\": the plug-in "
                                "must be running in a player (or in vishost)\n");
}

} // namespace
