// vishost.exe under Wine playing sounds into the real DLL while this test, in another process,
// reads the region: tones lighting their bands through each player's spectrum, each profile's
// call pattern, a failed Init, Config, the files vishost refuses, and paths as users have them.
#include "dialogs.h"
#include "owned_handle.h"
#include "text.h"
#include "vishost_watch.h"
#include "wav_test_support.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

using testfiles::TempFolder;
using testfiles::WriteFileBytes;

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
    const TempFolder folder(L"tone");
    const std::wstring wav = (folder / L"tone.wav").wstring();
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
    OwnedHandle mutex(CreateMutexA(nullptr, FALSE, SharedRegionName));
    ASSERT_TRUE(mutex);
    ChildProcess vishost =
        Start({Bin(L"vishost.exe"), Plugin(), L"--seconds", L"0.2", L"--profile", c.profile});
    EXPECT_EQ(vishost.Wait(RunTimeoutMs), c.exitCode) << vishost.Output();
    mutex.Reset();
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
    const TempFolder folder(L"decoder tone");
    const std::wstring wav = (folder / L"tone.wav").wstring();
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
    const std::string out = vishost.Output();
    EXPECT_NE(out.find("Config returned"), std::string::npos) << out;
    // It plays nothing: the first line is the plug-in's, no sound's.
    EXPECT_EQ(out.rfind("Header: version 0x101, ", 0), 0u) << out;
    EXPECT_EQ(out.find("Sound: "), std::string::npos) << out;
}

struct BadWavCase {
    const char* name;
    std::vector<std::uint8_t> bytes; // empty: the file is not created
    const char* message;             // {path}: the file's; {stem}: that without its ".wav"
};

class VishostBadWav : public testing::TestWithParam<BadWavCase> {};

// The reader's messages are tested natively; here the program names the file, says what is
// wrong on one line and exits 1 before loading the plug-in.
TEST_P(VishostBadWav, NamesTheFileAndExits1) {
    const BadWavCase& c = GetParam();
    const TempFolder folder(L"bad");
    const std::wstring path = (folder / (WideFromUtf8(c.name) + L".wav")).wstring();
    if (!c.bytes.empty()) {
        ASSERT_TRUE(WriteFileBytes(path, c.bytes));
    }
    ChildProcess vishost = Start({Bin(L"vishost.exe"), Plugin(), L"--wav", path});
    EXPECT_EQ(vishost.Wait(RunTimeoutMs), 1);
    const std::string out = vishost.Output();
    std::string message = c.message;
    const std::string file = Utf8FromWide(path);
    for (const auto& [name, value] :
         {std::pair<std::string, std::string>{"{path}", file},
          std::pair<std::string, std::string>{"{stem}", file.substr(0, file.size() - 4)}}) {
        for (std::size_t at; (at = message.find(name)) != std::string::npos;) {
            message.replace(at, name.size(), value);
        }
    }
    const std::string start = "vishost: " + file + ": " + message;
    EXPECT_EQ(out.substr(0, start.size()), start) << out;
    EXPECT_EQ(out.find('\n'), out.size() - 1) << "one line:\n" << out;
}

const BadWavCase BadWavCases[] = {
    {"Missing", {}, "no such file; check its name and folder\n"},
    // The conversions name the file, and the WAV to make beside it.
    {"Text",
     {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'a', 'v', 'e', ' ', 'f', 'i', 'l', 'e'},
     "not a WAV file (no RIFF/WAVE header); give a WAV file, or make one with: ffmpeg -i "
     "\"{path}\" \"{stem}-pcm.wav\"\n"},
    {"HeaderOnly",
     {'R', 'I', 'F', 'F', 100, 0, 0, 0, 'W', 'A', 'V', 'E'},
     "no fmt chunk; the file is damaged: make it again from its source\n"},
    // A-law, mono, 8 kHz, one sample (0xD5, A-law's silence): a format vishost names and says
    // how to convert.
    {"ALaw",
     wavtest::Riff({wavtest::Chunk("fmt ", wavtest::FmtBody({6, 1, 8000, 8})),
                    wavtest::Chunk("data", {0xD5})}),
     "not playable: A-law (format tag 0x0006); convert it with: sox \"{path}\" -b 16 "
     "\"{stem}-16bit.wav\"\n"},
};

INSTANTIATE_TEST_SUITE_P(Files, VishostBadWav, testing::ValuesIn(BadWavCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- paths as users have them ------------------------------------------------------------

// The plug-in and the sound in folders whose names have Cyrillic letters and spaces: both
// are opened by their wide paths, and the log gives them back in UTF-8 as they are.
TEST(VishostUnicodePaths, PlaysAndNamesThemAsTheyAre) {
    const TempFolder folder(L"Плеер с пробелами");
    const std::wstring dll = (folder / L"Мой плагин.dll").wstring();
    const std::wstring wav = (folder / L"тон 517 Гц.wav").wstring();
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

} // namespace
