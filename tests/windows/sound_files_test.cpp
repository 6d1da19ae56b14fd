// vishost under Wine on the sound files users have: made by sox, ffmpeg and espeak-ng
// (make_sound_files.py, run by ctest before this test) in a folder beside this program whose
// name has Cyrillic letters and spaces. Each playable file must play to its end, light the band
// of its tone and say what its header got wrong, on one line; each unplayable one must be
// refused on one line that names its format and how to convert it; and a file of 700 MB must
// play with the memory of a file of ten seconds.
#include "text.h"
#include "vishost_watch.h"

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>

namespace {

// The fixture's folder, by its wide path: the tools made the files under their UTF-8 names,
// which Wine gives back as these.
std::wstring SoundFile(const wchar_t* name) {
    return Bin(WideFromUtf8(SOUND_FILES_FOLDER) + L"\\" + name);
}

bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

constexpr char NoFixture[] = "missing: run tests/windows/make_sound_files.py (ctest runs it first)";

// How many lines of `out` hold `part`.
std::size_t LinesWith(const std::string& out, const std::string& part) {
    std::size_t lines = 0;
    for (std::size_t at = 0; at < out.size();) {
        const std::size_t end = out.find('\n', at);
        const std::size_t next = end == std::string::npos ? out.size() : end + 1;
        lines += out.substr(at, next - at).find(part) != std::string::npos;
        at = next;
    }
    return lines;
}

struct PlayableCase {
    const char* name;
    const wchar_t* file;
    const char* format; // as vishost describes it
    std::size_t band;   // the band the file's tone lights
    const char* warning = nullptr;
};

// Failures name the case, not its bytes.
void PrintTo(const PlayableCase& c, std::ostream* os) {
    *os << c.name;
}

class PlayableFile : public testing::TestWithParam<PlayableCase> {};

// A tone at the frequency of FFT bin k lights the band whose window holds entries 2k-1..2k+2
// (tools_e2e_test.cpp's ToneThroughVishost says why): bin 6 band 5, bin 19 band 8, bin 39
// band 10, bin 78 band 12, bin 137 band 15, at any sample rate. The other bands stay below it,
// also where the channels that are not played carry a tone of another band.
TEST_P(PlayableFile, PlaysAndLightsTheBandOfItsTone) {
    const PlayableCase& c = GetParam();
    const std::wstring wav = SoundFile(c.file);
    ASSERT_TRUE(Exists(wav)) << Utf8FromWide(wav) << ": " << NoFixture;
    ChildProcess vishost = Start({Bin(L"vishost.exe"), Plugin(), L"--wav", wav});
    Watched w;
    WatchWhilePlaying(vishost, c.band, w);
    ExpectOnlyBandLit(w.best, c.band);

    const std::string out = vishost.Output();
    const std::string path = Utf8FromWide(wav);
    EXPECT_NE(out.find("Sound: " + path + " (" + c.format + ")\n"), std::string::npos) << out;
    const std::string warningLine = "vishost: " + path + ": warning: ";
    if (c.warning != nullptr) {
        EXPECT_NE(out.find(warningLine + c.warning + "\n"), std::string::npos) << out;
        EXPECT_EQ(LinesWith(out, warningLine), 1u) << out;
    } else {
        EXPECT_EQ(LinesWith(out, warningLine), 0u) << out;
    }
}

constexpr char Cd16[] = "44100 Hz, stereo, 16-bit PCM";

const PlayableCase PlayableCases[] = {
    // Written through a pipe: sizes the writer could not fill in, the data to the file's end.
    {"SoxThroughAPipe", L"sox через трубу.wav", Cd16, 5},
    {"Sox24BitThroughAPipe", L"sox 24 бита через трубу.wav", "48000 Hz, stereo, 24-bit PCM", 8},
    {"FfmpegThroughAPipe", L"ffmpeg pipe.wav", Cd16, 10},
    {"EspeakNgThroughAPipe", L"espeak-ng через трубу.wav", "22050 Hz, mono, 16-bit PCM", 15},
    {"Sox24Bit", L"24 бита.wav", "44100 Hz, stereo, 24-bit PCM", 10},
    {"Ffmpeg24Bit96kHz", L"ffmpeg 24-bit 96 kHz.wav", "96000 Hz, stereo, 24-bit PCM", 12},
    {"Sox32BitInteger", L"32-bit integer.wav", "48000 Hz, stereo, 32-bit PCM", 15},
    {"SoxFloat32", L"float 32.wav", "44100 Hz, stereo, 32-bit float", 5},
    {"FfmpegFloat64", L"float 64.wav", "48000 Hz, stereo, 64-bit float", 12},
    // Front left and right carry the tone; centre, LFE and back a tone of band 15 (ffmpeg)
    // or band 12 (sox).
    {"Ffmpeg51Extensible", L"5.1 extensible.wav", "48000 Hz, 6 channels, 16-bit PCM", 10},
    {"Sox51Extensible24Bit", L"5.1 24 бита (sox).wav", "44100 Hz, 6 channels, 24-bit PCM", 5},
    {"Sox8Bit", L"8 бит.wav", "22050 Hz, stereo, 8-bit PCM", 8},
    {"SoxMono8kHz", L"моно 8 кГц.wav", "8000 Hz, mono, 16-bit PCM", 10},
    {"Sox192kHz", L"192 kHz.wav", "192000 Hz, stereo, 24-bit PCM", 5},
    // Half a second of 44.1 kHz stereo 16-bit is 88200 bytes of data; 1001 were cut off.
    {"CutOff", L"обрезанный.wav", Cd16, 10,
     "cut off: the data chunk announces 88200 bytes, the file holds 87199; playing those"},
    {"PartialLastFrame", L"partial last frame.wav", Cd16, 12},
    {"ByteRateOffByOne", L"byte rate off by one.wav", Cd16, 15,
     "byte rate 176401 disagrees with 44100 Hz x 4-byte frames (176400); playing at 44100 Hz"},
    // The unplayable files below, converted as vishost's message says.
    {"ALawConverted", L"a-law, converted.wav", Cd16, 10},
    {"ULawConverted", L"u-law, converted.wav", Cd16, 10},
    {"MsAdpcmConverted", L"ms adpcm, converted.wav", Cd16, 10},
    {"ImaAdpcmConverted", L"ima adpcm, converted.wav", Cd16, 10},
    {"Rf64Converted", L"rf64, converted.wav", Cd16, 10},
};

INSTANTIATE_TEST_SUITE_P(Tools, PlayableFile, testing::ValuesIn(PlayableCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct UnplayableCase {
    const char* name;
    const wchar_t* file;
    const char* format; // as vishost names it
};

void PrintTo(const UnplayableCase& c, std::ostream* os) {
    *os << c.name;
}

class UnplayableFile : public testing::TestWithParam<UnplayableCase> {};

TEST_P(UnplayableFile, IsRefusedOnOneLineThatSaysHowToConvertIt) {
    const UnplayableCase& c = GetParam();
    const std::wstring wav = SoundFile(c.file);
    ASSERT_TRUE(Exists(wav)) << Utf8FromWide(wav) << ": " << NoFixture;
    ChildProcess vishost = Start({Bin(L"vishost.exe"), Plugin(), L"--wav", wav});
    EXPECT_EQ(vishost.Wait(RunTimeoutMs), 1);
    EXPECT_EQ(vishost.Output(), "vishost: " + Utf8FromWide(wav) + ": not playable: " + c.format +
                                    "; convert it with: sox in.wav -b 16 out.wav\n");
}

const UnplayableCase UnplayableCases[] = {
    {"SoxALaw", L"a-law.wav", "A-law (format tag 0x0006)"},
    {"FfmpegULaw", L"u-law.wav", "u-law (format tag 0x0007)"},
    {"SoxMsAdpcm", L"ms adpcm.wav", "Microsoft ADPCM (format tag 0x0002)"},
    {"FfmpegImaAdpcm", L"ima adpcm.wav", "IMA ADPCM (format tag 0x0011)"},
    {"FfmpegRf64", L"rf64.wav", "RF64 (a WAV for files over 4 GB)"},
};

INSTANTIATE_TEST_SUITE_P(Tools, UnplayableFile, testing::ValuesIn(UnplayableCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- a long file -------------------------------------------------------------------------

// Both files are 44.1 kHz 16-bit stereo with a tone of bin 39 (band 10) from their start: the
// long one 700 MB (69 minutes, sparse: silence after 3 s), the short one 10 s.
constexpr wchar_t LongFile[] = L"долгий 700 МБ.wav";
constexpr wchar_t ShortFile[] = L"короткий 10 с.wav";
constexpr std::size_t LongToneBand = 10;
// What the peaks may differ by: Wine's own allocations vary by a few hundred KB from run to
// run; the whole file held in memory would be 700 MB more.
constexpr std::size_t MemoryBoundBytes = 4u << 20;

// The figures of one file over its runs: its highest peak working set, its quickest start.
struct Figures {
    std::size_t peakWorkingSet = 0;
    double initMs = -1.0;
};

void PlayOneSecond(const wchar_t* file, Figures& f) {
    const std::wstring wav = SoundFile(file);
    ASSERT_TRUE(Exists(wav)) << Utf8FromWide(wav) << ": " << NoFixture;
    ChildProcess vishost =
        Start({Bin(L"vishost.exe"), Plugin(), L"--wav", wav, L"--seconds", L"1"});
    Watched w;
    WatchWhilePlaying(vishost, LongToneBand, w);
    const std::string out = vishost.Output();
    ExpectOnlyBandLit(w.best, LongToneBand);
    EXPECT_NE(out.find("Sound: " + Utf8FromWide(wav) + " (" + Cd16 + ")\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find("Playing 1.0 s"), std::string::npos) << out;
    ASSERT_NE(w.peakWorkingSet, 0u) << "no memory counters for the child";
    ASSERT_GE(w.initMs, 0.0) << out;
    f.peakWorkingSet = std::max(f.peakWorkingSet, w.peakWorkingSet);
    f.initMs = f.initMs < 0 ? w.initMs : std::min(f.initMs, w.initMs);
}

double Mb(std::size_t bytes) {
    return bytes / 1048576.0;
}

// Wine reports another process's peak working set from Linux's VmHWM (its figures for the
// pagefile do not follow the heap: with the whole file read into memory they stayed at 6 MB).
// The first start in a test is the slowest, whichever the file, so each file plays twice, in
// turn; the start-up times are reported, not judged.
TEST(LongFile, PlaysWithTheMemoryOfATenSecondOne) {
    constexpr int Rounds = 2;
    Figures longFile, shortFile;
    for (int round = 0; round < Rounds; ++round) {
        ASSERT_NO_FATAL_FAILURE(PlayOneSecond(ShortFile, shortFile));
        ASSERT_NO_FATAL_FAILURE(PlayOneSecond(LongFile, longFile));
    }
    const std::size_t l = longFile.peakWorkingSet;
    const std::size_t s = shortFile.peakWorkingSet;
    std::printf("peak working set: 700 MB file %.1f MB, 10 s file %.1f MB\n"
                "start to \"Init returned 0\": 700 MB file %.0f ms, 10 s file %.0f ms\n",
                Mb(l), Mb(s), longFile.initMs, shortFile.initMs);
    EXPECT_LE(l > s ? l - s : s - l, MemoryBoundBytes);
}

} // namespace
