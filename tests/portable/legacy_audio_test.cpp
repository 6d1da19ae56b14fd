// TRANSITIONAL (see host/legacy_audio.h): the whole-file reader that host/vishost.cpp still
// uses, against files built here byte by byte: well-formed ones decode to the samples written,
// broken ones are refused with a message that names the fault. Goes with legacy_audio.
#include "legacy_audio.h"
#include "wav_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace wavtest;

// Checks the old WAV reader on files built in memory and the old analyzer against Winamp5Spectrum.
// Good and broken files sit in tables of functions that two parameterized tests call, one
// comparing the decoded audio, the other the error text. Many broken files start from GoodStereo
// or its chunks, so its sizes recur in the messages: these four samples make 8 bytes, two stereo
// frames.
const Bytes StereoData = Pcm16({1, -2, 32767, -32768});
Bytes GoodStereo() {
    // An empty FmtBody stands for 16-bit stereo PCM at 44100 Hz. The file has 52 bytes: 12 of RIFF
    // header, 24 of fmt chunk and 16 of data chunk, and its header announces the 44 that follow
    // the size field.
    return Riff({Chunk("fmt ", FmtBody({})), Chunk("data", StereoData)});
}

struct GoodCase {
    const char* name;
    std::function<Bytes()> file;
    int rate;
    int channels;
    int bits;
    std::vector<std::int16_t> samples;
};

// Failures name the case, not its bytes.
void PrintTo(const GoodCase& c, std::ostream* os) {
    *os << c.name;
}

class LegacyWavGood : public testing::TestWithParam<GoodCase> {};

TEST_P(LegacyWavGood, DecodesToTheSamplesWritten) {
    const GoodCase& c = GetParam();
    const Bytes file = c.file();
    WavAudio audio;
    std::string error;
    ASSERT_TRUE(ParseWav(file.data(), file.size(), audio, error)) << error;
    EXPECT_EQ(audio.sampleRate, c.rate);
    EXPECT_EQ(audio.channels, c.channels);
    EXPECT_EQ(audio.sourceBits, c.bits);
    EXPECT_EQ(audio.samples, c.samples);
    EXPECT_EQ(audio.Frames(), c.samples.size() / c.channels);
}

const GoodCase GoodCases[] = {
    {"Stereo16", GoodStereo, 44100, 2, 16, {1, -2, 32767, -32768}},
    // 8-bit is unsigned around 128: 0 is the most negative, 255 one step below +1.0.
    {"Mono8",
     [] {
         // The expected samples follow (value - 128) * 256: 0 gives -32768, 128 gives 0 and 255
         // gives 32512.
         return Riff({Chunk("fmt ", FmtBody({1, 1, 8000, 8})), Chunk("data", {0, 128, 255})});
     },
     8000,
     1,
     8,
     {-32768, 0, 32512}},
    {"Extensible",
     [] {
         return Riff({Chunk("fmt ", ExtensibleBody({1, 1, 48000, 16}, 1)),
                      Chunk("data", Pcm16({100, -100}))});
     },
     48000,
     1,
     16,
     {100, -100}},
    // An odd-sized chunk before the data is followed by its pad byte, which must be skipped.
    {"OddChunkBeforeData",
     [] {
         // LIST holds 3 bytes, so the data chunk begins one byte later than that size says; a
         // reader that forgot this would take the pad for the first letter of the next name.
         return Riff({Chunk("fmt ", FmtBody({})), Chunk("LIST", {'a', 'b', 'c'}),
                      Chunk("data", StereoData)});
     },
     44100,
     2,
     16,
     {1, -2, 32767, -32768}},
    // Bytes after the RIFF chunk belong to no chunk and are ignored.
    {"TrailingBytes",
     [] {
         Bytes b = GoodStereo();
         // The RIFF size still says 44, so the file is now longer than announced, which is
         // allowed, whereas CutInData below is refused for being shorter.
         b.insert(b.end(), {'j', 'u', 'n', 'k', 0xFF});
         return b;
     },
     44100,
     2,
     16,
     {1, -2, 32767, -32768}},
};

INSTANTIATE_TEST_SUITE_P(Files, LegacyWavGood, testing::ValuesIn(GoodCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct BrokenCase {
    const char* name;
    std::function<Bytes()> file;
    const char* message; // a part of the expected error
};

// Must stay in the namespace of BrokenCase: GoogleTest finds it by argument-dependent lookup and
// would otherwise print the raw bytes.
void PrintTo(const BrokenCase& c, std::ostream* os) {
    *os << c.name;
}

class LegacyWavBroken : public testing::TestWithParam<BrokenCase> {};

TEST_P(LegacyWavBroken, IsRefusedWithItsMessage) {
    const BrokenCase& c = GetParam();
    const Bytes file = c.file();
    // An exactly sized heap copy, so that a read past the end lands outside the allocation.
    const std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[file.size()]);
    std::copy(file.begin(), file.end(), copy.get());
    WavAudio audio;
    std::string error;
    EXPECT_FALSE(ParseWav(copy.get(), file.size(), audio, error));
    EXPECT_NE(error.find(c.message), std::string::npos) << "error was: " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
}

// Only the fmt chunk varies. The fields in order are format tag, channels, rate and bits, then two
// amounts added to the correct block align and byte rate.
Bytes WithFmt(const Fmt& f) {
    return Riff({Chunk("fmt ", FmtBody(f)), Chunk("data", StereoData)});
}

// Some rows have more than one fault and so fix the order of the checks: Float has 32 bits but is
// refused for its tag, and AviForm has no data chunk but is refused for its form.
const BrokenCase BrokenCases[] = {
    {"Empty", [] { return Bytes{}; }, "too short for a RIFF header (0 bytes)"},
    {"BigEndianRiff",
     [] {
         Bytes b = GoodStereo();
         b[3] = 'X';
         return b;
     },
     "not a RIFF/WAVE file"},
    {"AviForm", [] { return Riff({Chunk("fmt ", FmtBody({}))}, "AVI "); }, "not a RIFF/WAVE"},
    {"RiffSizeBelowForm",
     [] {
         Bytes b = GoodStereo();
         // The size field is bytes 4 to 7, lowest first. 3 is less than the four letters WAVE that
         // the size must cover.
         b[4] = 3, b[5] = b[6] = b[7] = 0;
         return b;
     },
     "inconsistent RIFF header: size 3"},
    // The file ends inside the data: the RIFF header says 44 bytes follow, 40 do.
    {"CutInData",
     [] {
         Bytes b = GoodStereo();
         // Drops the last 4 of the 8 data bytes and leaves the headers as they were: 48 bytes
         // remain, 40 after the size field.
         b.resize(b.size() - 4);
         return b;
     },
     "truncated: the RIFF header announces 44 bytes after it, the file has 40"},
    {"DataLongerThanFile",
     [] {
         return Riff({Chunk("fmt ", FmtBody({})), ChunkClaiming("data", 100, StereoData)});
     },
     "truncated: chunk 'data' announces 100 bytes, 8 remain"},
    // A size near 4 GiB must not wrap the bound check.
    {"ChunkSizeNear4GiB", [] { return Riff({ChunkClaiming("fmt ", 0xFFFFFFF8u, FmtBody({}))}); },
     "truncated: chunk 'fmt ' announces 4294967288 bytes"},
    {"CutChunkHeader",
     [] {
         // Four letters of a chunk name without the size that should follow. The place in the
         // message is 12 bytes of RIFF header plus 24 of fmt chunk.
         return Riff({Chunk("fmt ", FmtBody({})), {'d', 'a', 't', 'a'}});
     },
     "truncated chunk header at byte 36"},
    {"ShortFmt",
     [] {
         Bytes body = FmtBody({});
         // Leaves out the last two of the 16 bytes, which hold the bits per sample.
         body.resize(14);
         return Riff({Chunk("fmt ", body), Chunk("data", StereoData)});
     },
     "fmt chunk is 14 bytes"},
    {"Mp3", [] { return WithFmt({0x55}); }, "not PCM (format tag 0x0055"},
    {"Float",
     [] {
         return WithFmt({3, 2, 44100, 32});
     },
     "not PCM (format tag 0x0003"},
    {"ExtensibleFloat",
     [] {
         return Riff(
             {Chunk("fmt ", ExtensibleBody({1, 2, 44100, 32}, 3)), Chunk("data", StereoData)});
     },
     "not PCM (extensible"},
    {"ShortExtensible",
     [] {
         Bytes body = ExtensibleBody({}, 1);
         // The standard extensible layout has the subformat at byte 24, so this cut leaves none to
         // tell PCM from float.
         body.resize(24);
         return Riff({Chunk("fmt ", body), Chunk("data", StereoData)});
     },
     "extensible fmt chunk is 24 bytes"},
    {"ThreeChannels",
     [] {
         return WithFmt({1, 3, 44100, 16});
     },
     "3 channels; only mono or stereo"},
    {"NoChannels",
     [] {
         return WithFmt({1, 0, 44100, 16});
     },
     "0 channels"},
    {"TwentyFourBits",
     [] {
         return WithFmt({1, 2, 44100, 24});
     },
     "24 bits per sample"},
    {"RateTooLow",
     [] {
         return WithFmt({1, 2, 1000, 16});
     },
     "sample rate 1000 Hz outside"},
    {"RateTooHigh",
     [] {
         return WithFmt({1, 2, 384000, 16});
     },
     "sample rate 384000 Hz"},
    {"WrongBlockAlign",
     [] {
         // Block align is 2 channels * 2 bytes = 4; the added 2 makes it 6.
         return WithFmt({1, 2, 44100, 16, 2});
     },
     "block align 6"},
    {"WrongByteRate",
     [] {
         // 44100 frames * 4 bytes = 176400 bytes a second, plus 1.
         return WithFmt({1, 2, 44100, 16, 0, 1});
     },
     "byte rate 176401"},
    {"DataBeforeFmt",
     [] {
         return Riff({Chunk("data", StereoData), Chunk("fmt ", FmtBody({}))});
     },
     "data chunk before the fmt chunk"},
    {"TwoFmt",
     [] {
         return Riff(
             {Chunk("fmt ", FmtBody({})), Chunk("fmt ", FmtBody({})), Chunk("data", StereoData)});
     },
     "a second fmt chunk"},
    {"NoData", [] { return Riff({Chunk("fmt ", FmtBody({}))}); }, "no data chunk"},
    {"NoFmt",
     [] {
         return Riff({Chunk("LIST", {1, 2})});
     },
     "no fmt chunk"},
    {"PartFrame",
     [] {
         return Riff({Chunk("fmt ", FmtBody({})), Chunk("data", {1, 2, 3, 4, 5, 6})});
     },
     "6 bytes is not a whole number of 4-byte frames"},
    {"EmptyData",
     [] {
         // Zero bytes are a whole number of frames, so a test for part frames alone would let this
         // through.
         return Riff({Chunk("fmt ", FmtBody({})), Chunk("data", {})});
     },
     "the data chunk is empty"},
};

INSTANTIATE_TEST_SUITE_P(Files, LegacyWavBroken, testing::ValuesIn(BrokenCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A file cut anywhere is refused: its RIFF header then always announces more than there is.
TEST(LegacyWavTruncation, EveryPrefixOfAGoodFileIsRefused) {
    const Bytes file = GoodStereo();
    for (std::size_t n = 0; n < file.size(); ++n) {
        const std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[n]);
        std::copy(file.begin(), file.begin() + n, copy.get());
        WavAudio audio;
        std::string error;
        EXPECT_FALSE(ParseWav(copy.get(), n, audio, error)) << n << " bytes";
        EXPECT_FALSE(error.empty()) << n << " bytes";
    }
}

TEST(LegacyWavFile, ReadsAFileAndNamesAMissingOne) {
    const std::string path = testing::TempDir() + "wav_reader_test_good.wav";
    const Bytes file = GoodStereo();
    // Binary mode: in text mode Windows would write a byte 10 as two.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(file.data(), 1, file.size(), f), file.size());
    std::fclose(f);

    WavAudio audio;
    std::string error;
    EXPECT_TRUE(ReadWavFile(path, audio, error)) << error;
    EXPECT_EQ(audio.samples, (std::vector<std::int16_t>{1, -2, 32767, -32768}));
    std::remove(path.c_str());

    EXPECT_FALSE(ReadWavFile(path, audio, error));
    EXPECT_EQ(error.rfind("cannot open: ", 0), 0u) << error;
}

// The old analyzer's interface gathers pairs for Winamp5Spectrum: the same frames, stereo and
// mono, and silence past the end.
TEST(LegacySpectrumAnalyzer, GivesWinamp5SpectrumsFrames) {
    const WavAudio stereo = MakeTestSignal(0.1);
    ASSERT_EQ(stereo.channels, 2);
    std::vector<std::int16_t> mono(stereo.Frames());
    for (std::size_t n = 0; n < mono.size(); ++n) {
        mono[n] = stereo.samples[2 * n];
    }
    std::vector<std::int16_t> monoPairs(2 * mono.size());
    for (std::size_t n = 0; n < mono.size(); ++n) {
        // Winamp5Spectrum takes pairs, so each mono sample is given to both sides.
        monoPairs[2 * n] = monoPairs[2 * n + 1] = mono[n];
    }
    // Each signal has its own two objects, fed the same positions in the same order, so nothing
    // one keeps from an earlier frame can reach another signal.
    SpectrumAnalyzer oldStereo, oldMono;
    Winamp5Spectrum newStereo, newMono;
    SpectrumFrame a, b;
    const std::size_t frames = stereo.Frames();
    for (std::size_t at = 0; at < frames + 1000; at += 1103) {
        // The subtraction is unsigned, so past the end it would wrap; 0 stands for no pairs left.
        const std::size_t available = at < frames ? frames - at : 0;
        oldStereo.Frame(stereo.samples.data(), frames, 2, at, a);
        // The old class gets the whole buffer and a position, the new one a pointer to that
        // position and what is left. std::min stops the pointer at the end of the buffer, since
        // forming one further on would be undefined.
        newStereo.Frame(stereo.samples.data() + 2 * std::min(at, frames), available, b);
        ASSERT_EQ(std::memcmp(a, b, sizeof a), 0) << "stereo at " << at;
        oldMono.Frame(mono.data(), frames, 1, at, a);
        newMono.Frame(monoPairs.data() + 2 * std::min(at, frames), available, b);
        ASSERT_EQ(std::memcmp(a, b, sizeof a), 0) << "mono at " << at;
    }
}

} // namespace
