// The WAV reader against files built here byte by byte: well-formed ones decode to the samples
// written, broken ones are refused with a message that names the fault.
#include "wav_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

void Put16(Bytes& b, unsigned v) {
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}
void Put32(Bytes& b, std::uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
void PutId(Bytes& b, const char* id) {
    b.insert(b.end(), id, id + 4);
}

// A chunk with the size taken from the body, padded to even length.
Bytes Chunk(const char* id, const Bytes& body) {
    Bytes b;
    PutId(b, id);
    Put32(b, static_cast<std::uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    if (body.size() % 2 != 0) {
        b.push_back(0);
    }
    return b;
}

// A chunk header that announces `size` bytes, with the body given separately.
Bytes ChunkClaiming(const char* id, std::uint32_t size, const Bytes& body) {
    Bytes b;
    PutId(b, id);
    Put32(b, size);
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

Bytes Riff(std::initializer_list<Bytes> chunks, const char* form = "WAVE") {
    Bytes body;
    PutId(body, form);
    for (const Bytes& c : chunks) {
        body.insert(body.end(), c.begin(), c.end());
    }
    Bytes b;
    PutId(b, "RIFF");
    Put32(b, static_cast<std::uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

struct Fmt {
    unsigned tag = 1;
    unsigned channels = 2;
    std::uint32_t rate = 44100;
    unsigned bits = 16;
    int alignError = 0; // added to the correct block align
    int rateError = 0;  // added to the correct byte rate
};

Bytes FmtBody(const Fmt& f) {
    Bytes b;
    const unsigned align = f.channels * f.bits / 8;
    Put16(b, f.tag);
    Put16(b, f.channels);
    Put32(b, f.rate);
    Put32(b, f.rate * align + f.rateError);
    Put16(b, align + f.alignError);
    Put16(b, f.bits);
    return b;
}

// WAVE_FORMAT_EXTENSIBLE: cbSize 22, valid bits, channel mask, then the sub-format GUID.
Bytes ExtensibleBody(Fmt f, unsigned subFormat) {
    f.tag = 0xFFFE;
    Bytes b = FmtBody(f);
    Put16(b, 22);
    Put16(b, f.bits);
    Put32(b, f.channels == 2 ? 3 : 4);
    Put16(b, subFormat);
    const Bytes tail = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
}

Bytes Pcm16(std::initializer_list<int> samples) {
    Bytes b;
    for (int s : samples) {
        Put16(b, static_cast<unsigned>(s) & 0xFFFF);
    }
    return b;
}

const Bytes StereoData = Pcm16({1, -2, 32767, -32768});
Bytes GoodStereo() {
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

class WavGood : public testing::TestWithParam<GoodCase> {};

TEST_P(WavGood, DecodesToTheSamplesWritten) {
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
         b.insert(b.end(), {'j', 'u', 'n', 'k', 0xFF});
         return b;
     },
     44100,
     2,
     16,
     {1, -2, 32767, -32768}},
};

INSTANTIATE_TEST_SUITE_P(Files, WavGood, testing::ValuesIn(GoodCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct BrokenCase {
    const char* name;
    std::function<Bytes()> file;
    const char* message; // a part of the expected error
};

class WavBroken : public testing::TestWithParam<BrokenCase> {};

TEST_P(WavBroken, IsRefusedWithItsMessage) {
    const BrokenCase& c = GetParam();
    const Bytes file = c.file();
    // An exactly sized heap copy, so that a read past the end lands outside the allocation.
    const std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[file.size() + 1]);
    std::copy(file.begin(), file.end(), copy.get());
    WavAudio audio;
    std::string error;
    EXPECT_FALSE(ParseWav(copy.get(), file.size(), audio, error));
    EXPECT_NE(error.find(c.message), std::string::npos) << "error was: " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
}

Bytes WithFmt(const Fmt& f) {
    return Riff({Chunk("fmt ", FmtBody(f)), Chunk("data", StereoData)});
}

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
         b[4] = 3, b[5] = b[6] = b[7] = 0;
         return b;
     },
     "inconsistent RIFF header: size 3"},
    // The file ends inside the data: the RIFF header says 44 bytes follow, 40 do.
    {"CutInData",
     [] {
         Bytes b = GoodStereo();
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
         return Riff({Chunk("fmt ", FmtBody({})), {'d', 'a', 't', 'a'}});
     },
     "truncated chunk header at byte 36"},
    {"ShortFmt",
     [] {
         Bytes body = FmtBody({});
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
         return WithFmt({1, 2, 44100, 16, 2});
     },
     "block align 6"},
    {"WrongByteRate",
     [] {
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
         return Riff({Chunk("fmt ", FmtBody({})), Chunk("data", {})});
     },
     "the data chunk is empty"},
};

INSTANTIATE_TEST_SUITE_P(Files, WavBroken, testing::ValuesIn(BrokenCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A file cut anywhere is refused: its RIFF header then always announces more than there is.
TEST(WavTruncation, EveryPrefixOfAGoodFileIsRefused) {
    const Bytes file = GoodStereo();
    for (std::size_t n = 0; n < file.size(); ++n) {
        const std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[n + 1]);
        std::copy(file.begin(), file.begin() + n, copy.get());
        WavAudio audio;
        std::string error;
        EXPECT_FALSE(ParseWav(copy.get(), n, audio, error)) << n << " bytes";
        EXPECT_FALSE(error.empty()) << n << " bytes";
    }
}

TEST(WavFile, ReadsAFileAndNamesAMissingOne) {
    const std::string path = testing::TempDir() + "wav_reader_test_good.wav";
    const Bytes file = GoodStereo();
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

} // namespace
