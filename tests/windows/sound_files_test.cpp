// vishost under Wine on the sound files users have: made by sox, ffmpeg and espeak-ng
// (make_sound_files.py, run by ctest before this test) in a folder beside this program whose
// name has Cyrillic letters and spaces. Each playable file must play to its end, light the band
// of its tone and say what its header got wrong, on one line; each unplayable one must be
// refused on one line that names its format and how to convert it; and a file of 700 MB must
// play with the memory of a file of ten seconds.
#include "sound_files.h"
#include "text.h"
#include "vishost_watch.h"

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace {

bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

constexpr char NoFixture[] = "missing: run tests/support/make_sound_files.py (ctest runs it first)";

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

std::string NameOf(const testing::TestParamInfo<SoundFile>& info) {
    return info.param.name;
}

class PlayableFile : public testing::TestWithParam<SoundFile> {};

// A tone at the frequency of FFT bin k lights the band whose window holds entries 2k-1..2k+2
// (vishost_play_test.cpp's ToneThroughVishost says why), at any sample rate. The other bands
// stay below it, also where the channels that are not played carry a tone of another band. A
// file without a tone of ours (speech) plays to its end.
TEST_P(PlayableFile, PlaysAndLightsTheBandOfItsTone) {
    const SoundFile& f = GetParam();
    const std::wstring wav = SoundFilePath(f.file);
    ASSERT_TRUE(Exists(wav)) << Utf8FromWide(wav) << ": " << NoFixture;
    ChildProcess vishost = Start({Bin(L"vishost.exe"), Plugin(), L"--wav", wav});
    Watched w;
    WatchWhilePlaying(vishost, f.band < 0 ? 0 : static_cast<std::size_t>(f.band), w);
    if (f.band >= 0) {
        ExpectOnlyBandLit(w.best, static_cast<std::size_t>(f.band));
    }

    const std::string out = vishost.Output();
    const std::string path = Utf8FromWide(wav);
    EXPECT_NE(out.find("Sound: " + path + " (" + f.description + ")\n"), std::string::npos) << out;
    const std::string warningLine = "vishost: " + path + ": warning: ";
    if (*f.warning != '\0') {
        EXPECT_NE(out.find(warningLine + f.warning + "\n"), std::string::npos) << out;
        EXPECT_EQ(LinesWith(out, warningLine), 1u) << out;
    } else {
        EXPECT_EQ(LinesWith(out, warningLine), 0u) << out;
    }
}

INSTANTIATE_TEST_SUITE_P(Tools, PlayableFile,
                         testing::ValuesIn(SoundFilesOf(SoundFileGroup::Playable)), NameOf);

class UnplayableFile : public testing::TestWithParam<SoundFile> {};

TEST_P(UnplayableFile, IsRefusedOnOneLineThatSaysHowToConvertIt) {
    const SoundFile& f = GetParam();
    const std::wstring wav = SoundFilePath(f.file);
    ASSERT_TRUE(Exists(wav)) << Utf8FromWide(wav) << ": " << NoFixture;
    ChildProcess vishost = Start({Bin(L"vishost.exe"), Plugin(), L"--wav", wav});
    EXPECT_EQ(vishost.Wait(RunTimeoutMs), 1);
    const std::string folder = Utf8FromWide(wav.substr(0, wav.find_last_of(L'\\') + 1));
    EXPECT_EQ(vishost.Output(),
              "vishost: " + Utf8FromWide(wav) + ": " + RefusalIn(f, folder) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Tools, UnplayableFile,
                         testing::ValuesIn(SoundFilesOf(SoundFileGroup::Refused)), NameOf);

// ---- a long file -------------------------------------------------------------------------

// Both files are 44.1 kHz 16-bit stereo with a tone (band 10) from their start: the long one
// 700 MB (69 minutes, sparse: silence after 3 s), the short one 10 s.

// What the peaks may differ by: Wine's own allocations vary by a few hundred KB from run to
// run; the whole file held in memory would be 700 MB more.
constexpr std::size_t MemoryBoundBytes = 4u << 20;

// The figures of one file over its runs: its highest peak working set, its quickest start.
struct Figures {
    std::size_t peakWorkingSet = 0;
    double initMs = -1.0;
};

void PlayOneSecond(const SoundFile& file, Figures& f) {
    const std::wstring wav = SoundFilePath(file.file);
    ASSERT_TRUE(Exists(wav)) << Utf8FromWide(wav) << ": " << NoFixture;
    ChildProcess vishost =
        Start({Bin(L"vishost.exe"), Plugin(), L"--wav", wav, L"--seconds", L"1"});
    Watched w;
    const std::size_t band = static_cast<std::size_t>(file.band);
    WatchWhilePlaying(vishost, band, w);
    const std::string out = vishost.Output();
    ExpectOnlyBandLit(w.best, band);
    EXPECT_NE(out.find("Sound: " + Utf8FromWide(wav) + " (" + file.description + ")\n"),
              std::string::npos)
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
        ASSERT_NO_FATAL_FAILURE(PlayOneSecond(SoundFileNamed("Short10s"), shortFile));
        ASSERT_NO_FATAL_FAILURE(PlayOneSecond(SoundFileNamed("LongSparse"), longFile));
    }
    const std::size_t l = longFile.peakWorkingSet;
    const std::size_t s = shortFile.peakWorkingSet;
    std::printf("peak working set: 700 MB file %.1f MB, 10 s file %.1f MB\n"
                "start to \"Init returned 0\": 700 MB file %.0f ms, 10 s file %.0f ms\n",
                Mb(l), Mb(s), longFile.initMs, shortFile.initMs);
    EXPECT_LE(l > s ? l - s : s - l, MemoryBoundBytes);
}

} // namespace
