// The streaming WAV reader against files built here byte by byte: what plays gives the pairs
// worked out by hand and the warnings it should, what does not is refused with its one line, and
// reads stay within what was asked and one buffer, also in a file of 700 MB.
#include "memory_byte_source.h"
#include "test_files.h"
#include "wav_reader.h"
#include "wav_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace wavtest;

struct Opened {
    std::unique_ptr<std::uint8_t[]> image; // what the reader reads; outlives it
    std::unique_ptr<WavReader> reader;
    std::vector<std::string> warnings;
    std::string error;
};

// The path the cases' files have, for the commands the reader's hints give: spaces and
// Cyrillic letters, as users' files have them.
#define FILE_PATH "C:\\Мои звуки\\тон 1.wav"

// Opens an exactly sized heap copy of `file`, so that a read one byte past its end lands outside
// the allocation, where AddressSanitizer sees it.
Opened Open(const Bytes& file, const std::string& path = FILE_PATH) {
    Opened o;
    o.image.reset(new std::uint8_t[file.size()]);
    std::copy(file.begin(), file.end(), o.image.get());
    o.reader = WavReader::Open(std::make_unique<MemoryByteSource>(o.image.get(), file.size()), path,
                               o.warnings, o.error);
    return o;
}

std::vector<std::int16_t> ReadAll(WavReader& reader) {
    std::vector<std::int16_t> pairs(2 * static_cast<std::size_t>(reader.Frames()) + 2 * 7);
    // Asks for more than there is: only the frames there are come back.
    const std::size_t got =
        reader.ReadStereo16(0, static_cast<std::size_t>(reader.Frames()) + 7, pairs.data());
    pairs.resize(2 * got);
    return pairs;
}

void PutFloat(Bytes& b, float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    Put32(b, bits);
}
void PutDouble(Bytes& b, double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    Put32(b, static_cast<std::uint32_t>(bits));
    Put32(b, static_cast<std::uint32_t>(bits >> 32));
}

const Bytes StereoData = Pcm16({1, -2, 32767, -32768});
Bytes GoodStereo() {
    return Riff({Chunk("fmt ", FmtBody({})), Chunk("data", StereoData)});
}
constexpr std::size_t RiffSizeAt = 4;
constexpr std::size_t DataSizeAt = 40; // in the canonical 44-byte header

const std::vector<std::int16_t> StereoPairs = {1, -2, 32767, -32768};

struct PlayCase {
    const char* name;
    std::function<Bytes()> file;
    const char* description;
    std::vector<std::int16_t> pairs; // every frame, as the player gets it
    std::vector<std::string> warnings;
};

// Failures name the case, not its bytes.
void PrintTo(const PlayCase& c, std::ostream* os) {
    *os << c.name;
}

class WavPlays : public testing::TestWithParam<PlayCase> {};

TEST_P(WavPlays, GivesThePairsWorkedOutByHand) {
    const PlayCase& c = GetParam();
    Opened o = Open(c.file());
    ASSERT_NE(o.reader, nullptr) << o.error;
    EXPECT_EQ(o.reader->Description(), c.description);
    EXPECT_EQ(o.reader->Frames(), c.pairs.size() / 2);
    EXPECT_EQ(ReadAll(*o.reader), c.pairs);
    EXPECT_EQ(o.warnings, c.warnings);
}

const PlayCase PlayCases[] = {
    {"Stereo16", GoodStereo, "44100 Hz, stereo, 16-bit PCM", StereoPairs, {}},
    // 8-bit is unsigned around 128: 0 is the most negative, 255 one step below +1.0.
    {"Mono8AtTheLowestRate",
     [] {
         return Riff({Chunk("fmt ", FmtBody({1, 1, 8000, 8})), Chunk("data", {0, 128, 255})});
     },
     "8000 Hz, mono, 8-bit PCM",
     {-32768, -32768, 0, 0, 32512, 32512},
     {}},
    {"ExtensibleMono16",
     [] {
         return Riff({Chunk("fmt ", ExtensibleBody({1, 1, 48000, 16}, 1)),
                      Chunk("data", Pcm16({100, -100}))});
     },
     "48000 Hz, mono, 16-bit PCM",
     {100, 100, -100, -100},
     {}},
    {"Mono16AtTheHighestRate",
     [] {
         return Riff({Chunk("fmt ", FmtBody({1, 1, 192000, 16})), Chunk("data", Pcm16({7, -7}))});
     },
     "192000 Hz, mono, 16-bit PCM",
     {7, 7, -7, -7},
     {}},
    // The top 16 bits: 0x123456 -> 0x1234, 0xFEDCBA -> 0xFEDC (-292).
    {"Pcm24",
     [] {
         Bytes d;
         for (std::uint32_t v : {0x123456u, 0xFEDCBAu, 0x7FFFFFu, 0x800000u}) {
             Put24(d, v);
         }
         return Riff({Chunk("fmt ", FmtBody({1, 2, 44100, 24})), Chunk("data", d)});
     },
     "44100 Hz, stereo, 24-bit PCM",
     {0x1234, -292, 32767, -32768},
     {}},
    {"Pcm32",
     [] {
         Bytes d;
         for (std::uint32_t v : {0x12345678u, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u}) {
             Put32(d, v);
         }
         return Riff({Chunk("fmt ", FmtBody({1, 2, 44100, 32})), Chunk("data", d)});
     },
     "44100 Hz, stereo, 32-bit PCM",
     {0x1234, -1, 32767, -32768},
     {}},
    // x 32767, rounded, held: 0.5 -> 16383.5 -> 16384, 0.25 -> 8191.75 -> 8192, 2 -> 32767,
    // -2 -> -32768, NaN -> 0.
    {"Float32",
     [] {
         Bytes d;
         for (float v : {0.5f, -0.5f, 1.0f, -1.0f, 2.0f, -2.0f,
                         std::numeric_limits<float>::quiet_NaN(), 0.25f}) {
             PutFloat(d, v);
         }
         return Riff({Chunk("fmt ", FmtBody({3, 2, 44100, 32})), Chunk("data", d)});
     },
     "44100 Hz, stereo, 32-bit float",
     {16384, -16384, 32767, -32767, 32767, -32768, 0, 8192},
     {}},
    // 0.1 -> 3276.7 -> 3277, -1.5 -> held at -32768, infinity -> 32767, -0.0 -> 0.
    {"Float64Mono",
     [] {
         Bytes d;
         for (double v : {0.1, -1.5, std::numeric_limits<double>::infinity(), -0.0}) {
             PutDouble(d, v);
         }
         return Riff({Chunk("fmt ", FmtBody({3, 1, 96000, 64})), Chunk("data", d)});
     },
     "96000 Hz, mono, 64-bit float",
     {3277, 3277, -32768, -32768, 32767, 32767, 0, 0},
     {}},
    {"ExtensibleFloat32",
     [] {
         Bytes d;
         for (float v : {0.5f, -0.25f}) {
             PutFloat(d, v);
         }
         return Riff({Chunk("fmt ", ExtensibleBody({1, 2, 48000, 32}, 3)), Chunk("data", d)});
     },
     "48000 Hz, stereo, 32-bit float",
     {16384, -8192},
     {}},
    // 5.1: front left and right are channels 0 and 1; the other four are not heard.
    {"Extensible24FivePointOne",
     [] {
         Bytes d;
         for (std::uint32_t v :
              {0x100000u, 0x200000u, 0x7FFFFFu, 0x7FFFFFu, 0x7FFFFFu, 0x7FFFFFu, 0xF00000u,
               0xE00000u, 0x123456u, 0x123456u, 0x123456u, 0x123456u}) {
             Put24(d, v);
         }
         return Riff({Chunk("fmt ", ExtensibleBody({1, 6, 48000, 24}, 1)), Chunk("data", d)});
     },
     "48000 Hz, 6 channels, 24-bit PCM",
     {0x1000, 0x2000, -0x1000, -0x2000},
     {}},
    {"ThreeChannels16",
     [] {
         return Riff(
             {Chunk("fmt ", FmtBody({1, 3, 44100, 16})), Chunk("data", Pcm16({1, 2, 3, 4, 5, 6}))});
     },
     "44100 Hz, 3 channels, 16-bit PCM",
     {1, 2, 4, 5},
     {}},
    // An odd-sized chunk before the data is followed by its pad byte, which must be skipped.
    {"OddChunkBeforeData",
     [] {
         return Riff({Chunk("fmt ", FmtBody({})), Chunk("LIST", {'a', 'b', 'c'}),
                      Chunk("data", StereoData)});
     },
     "44100 Hz, stereo, 16-bit PCM",
     StereoPairs,
     {}},
    // Bytes after the data chunk are not audio.
    {"TrailingBytes",
     [] {
         Bytes b = GoodStereo();
         b.insert(b.end(), {'j', 'u', 'n', 'k', 0xFF});
         return b;
     },
     "44100 Hz, stereo, 16-bit PCM",
     StereoPairs,
     {}},
    // What writers leave when they cannot seek back: play to the end, say nothing.
    {"StreamingFfmpeg",
     [] {
         Bytes b = Riff({Chunk("fmt ", FmtBody({})), Chunk("LIST", Bytes(26, 'i')),
                         ChunkClaiming("data", 0xFFFFFFFFu, StereoData)});
         return Patch32(b, RiffSizeAt, 0xFFFFFFFFu);
     },
     "44100 Hz, stereo, 16-bit PCM",
     StereoPairs,
     {}},
    {"StreamingSoxAndEspeak",
     [] {
         return Patch32(Patch32(GoodStereo(), DataSizeAt, 0x7FFFF000u), RiffSizeAt, 0x7FFFF024u);
     },
     "44100 Hz, stereo, 16-bit PCM",
     StereoPairs,
     {}},
    {"StreamingZeros",
     [] { return Patch32(Patch32(GoodStereo(), DataSizeAt, 0), RiffSizeAt, 0); },
     "44100 Hz, stereo, 16-bit PCM",
     StereoPairs,
     {}},
    // sox rounds its placeholder down to whole frames: 0x7FFFEFFC for 6-byte frames, the RIFF
    // size 36 more. 0x123456 -> 0x1234, 0xFEDCBA -> 0xFEDC (-292).
    {"StreamingSoxWholeFrames",
     [] {
         Bytes d;
         for (std::uint32_t v : {0x123456u, 0xFEDCBAu}) {
             Put24(d, v);
         }
         const Bytes b = Riff({Chunk("fmt ", FmtBody({1, 2, 44100, 24})), Chunk("data", d)});
         return Patch32(Patch32(b, DataSizeAt, 0x7FFFEFFCu), RiffSizeAt, 0x7FFFEFFCu + 36);
     },
     "44100 Hz, stereo, 24-bit PCM",
     {0x1234, -292},
     {}},
    // The header a recorder writes before the first sample, never filled in: a data size of 0
    // and the RIFF size of an empty file. The audio after it plays.
    {"StreamingZeroInTheHeaderOfAnEmptyFile",
     [] { return Patch32(Patch32(GoodStereo(), DataSizeAt, 0), RiffSizeAt, 36); },
     "44100 Hz, stereo, 16-bit PCM",
     StereoPairs,
     {}},
    // With a real RIFF size the data ends where the RIFF chunk ends: the junk after it is not
    // played.
    {"StreamingDataInARealRiff",
     [] {
         Bytes b = Patch32(GoodStereo(), DataSizeAt, 0xFFFFFFFFu);
         b.insert(b.end(), {'j', 'u', 'n', 'k'});
         return b;
     },
     "44100 Hz, stereo, 16-bit PCM",
     StereoPairs,
     {}},
    // A RIFF size that cannot hold even the data's start is not a real one.
    {"StreamingDataRiffSizeTooSmall",
     [] { return Patch32(Patch32(GoodStereo(), DataSizeAt, 0), RiffSizeAt, 20); },
     "44100 Hz, stereo, 16-bit PCM",
     StereoPairs,
     {}},
    {"RiffSizeBelowItsForm",
     [] { return Patch32(GoodStereo(), RiffSizeAt, 3); },
     "44100 Hz, stereo, 16-bit PCM",
     StereoPairs,
     {}},
    // Cut off in the data: what is there plays, with one line; the partial frame is dropped.
    {"CutInData",
     [] {
         Bytes b = GoodStereo();
         b.resize(b.size() - 4);
         return b;
     },
     "44100 Hz, stereo, 16-bit PCM",
     {1, -2},
     {"cut off: the data chunk announces 8 bytes, the file holds 4; playing those"}},
    {"CutInAFrame",
     [] {
         Bytes b = GoodStereo();
         b.resize(b.size() - 2);
         return b;
     },
     "44100 Hz, stereo, 16-bit PCM",
     {1, -2},
     {"cut off: the data chunk announces 8 bytes, the file holds 6; playing those"}},
    {"DataLongerThanFile",
     [] {
         return Riff({Chunk("fmt ", FmtBody({})), ChunkClaiming("data", 100, StereoData)});
     },
     "44100 Hz, stereo, 16-bit PCM",
     StereoPairs,
     {"cut off: the data chunk announces 100 bytes, the file holds 8; playing those"}},
    // Six bytes of 4-byte frames: one frame; 0x0201 and 0x0403.
    {"PartialLastFrame",
     [] {
         return Riff({Chunk("fmt ", FmtBody({})), Chunk("data", {1, 2, 3, 4, 5, 6})});
     },
     "44100 Hz, stereo, 16-bit PCM",
     {0x0201, 0x0403},
     {}},
    {"ByteRateOffByOne",
     [] {
         return Riff({Chunk("fmt ", FmtBody({1, 2, 44100, 16, 0, 1})), Chunk("data", StereoData)});
     },
     "44100 Hz, stereo, 16-bit PCM",
     StereoPairs,
     {"byte rate 176401 disagrees with 44100 Hz x 4-byte frames (176400); playing at 44100 Hz"}},
};

INSTANTIATE_TEST_SUITE_P(Files, WavPlays, testing::ValuesIn(PlayCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct RefusedCase {
    const char* name;
    std::function<Bytes()> file;
    const char* error; // the whole line
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class WavRefused : public testing::TestWithParam<RefusedCase> {};

TEST_P(WavRefused, WithItsOneLine) {
    const RefusedCase& c = GetParam();
    Opened o = Open(c.file());
    EXPECT_EQ(o.reader, nullptr);
    EXPECT_EQ(o.error, c.error);
}

Bytes WithFmt(const Fmt& f) {
    return Riff({Chunk("fmt ", FmtBody(f)), Chunk("data", StereoData)});
}

// The hint every refused format ends with: sox's line for the file, beside it.
#define CONVERT                                                                                    \
    "; convert it with: sox \"C:\\Мои звуки\\тон 1.wav\" -b 16 \"C:\\Мои звуки\\тон 1-16bit.wav\""
// ffmpeg's, where the file is no WAV: another name than the file's own.
#define FFMPEG "ffmpeg -i \"C:\\Мои звуки\\тон 1.wav\" \"C:\\Мои звуки\\тон 1-pcm.wav\""
// What a file that is no WAV at all is told.
#define NOT_WAV "give a WAV file, or make one with: " FFMPEG
// What a file whose chunks do not hold together is told, and one without sound.
#define DAMAGED "; the file is damaged: make it again from its source"
#define NO_AUDIO "; give a WAV file with sound in it"

const RefusedCase RefusedCases[] = {
    {"Empty", [] { return Bytes{}; }, "an empty file (0 bytes)" NO_AUDIO},
    {"ElevenBytes",
     [] {
         Bytes b = GoodStereo();
         b.resize(11);
         return b;
     },
     "too short for a RIFF header (11 bytes); " NOT_WAV},
    {"Text",
     [] {
         const char text[] = "hello wave file";
         return Bytes(text, text + sizeof text - 1);
     },
     "not a WAV file (no RIFF/WAVE header); " NOT_WAV},
    // Other formats by their first bytes (file_signatures_test.cpp has them all); also a file
    // too short for a RIFF header.
    {"AviForm", [] { return Riff({Chunk("fmt ", FmtBody({}))}, "AVI "); },
     "an AVI file, not WAV; convert it with: " FFMPEG},
    {"Id3TagOnly", [] { return Bytes{'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0}; },
     "an MP3 file (with an ID3 tag), not WAV; convert it with: " FFMPEG},
    {"BigEndianRifx",
     [] {
         Bytes b = GoodStereo();
         b[3] = 'X';
         return b;
     },
     "not playable: RIFX (a big-endian WAV)" CONVERT},
    {"Rf64",
     [] {
         Bytes b = GoodStereo();
         b[1] = 'F', b[2] = '6', b[3] = '4';
         return b;
     },
     "not playable: RF64 (a WAV for files over 4 GB)" CONVERT},
    {"HeaderOnly", [] { return Patch32(Riff({}), RiffSizeAt, 100); }, "no fmt chunk" DAMAGED},
    {"CutChunkHeader",
     [] {
         return Riff({Chunk("fmt ", FmtBody({})), {'d', 'a', 't', 'a'}});
     },
     "truncated chunk header at byte 36" DAMAGED},
    // A size near 4 GiB must not wrap the bound check.
    {"ChunkSizeNear4GiB", [] { return Riff({ChunkClaiming("fmt ", 0xFFFFFFF8u, FmtBody({}))}); },
     "truncated: chunk 'fmt ' announces 4294967288 bytes, 16 remain" DAMAGED},
    {"ListCutBeforeData",
     [] {
         return Riff(
             {Chunk("fmt ", FmtBody({})), ChunkClaiming("LIST", 100, {'I', 'N', 'F', 'O'})});
     },
     "truncated: chunk 'LIST' announces 100 bytes, 4 remain" DAMAGED},
    {"ShortFmt",
     [] {
         Bytes body = FmtBody({});
         body.resize(14);
         return Riff({Chunk("fmt ", body), Chunk("data", StereoData)});
     },
     "fmt chunk is 14 bytes, shorter than the 16 of PCM" DAMAGED},
    {"ShortExtensible",
     [] {
         Bytes body = ExtensibleBody({}, 1);
         body.resize(24);
         return Riff({Chunk("fmt ", body), Chunk("data", StereoData)});
     },
     "extensible fmt chunk is 24 bytes, shorter than 40" DAMAGED},
    {"MicrosoftAdpcm",
     [] {
         return WithFmt({0x0002, 2, 44100, 4});
     },
     "not playable: Microsoft ADPCM (format tag 0x0002)" CONVERT},
    {"ALaw",
     [] {
         return WithFmt({0x0006, 2, 8000, 8});
     },
     "not playable: A-law (format tag 0x0006)" CONVERT},
    {"ULaw",
     [] {
         return WithFmt({0x0007, 1, 8000, 8});
     },
     "not playable: u-law (format tag 0x0007)" CONVERT},
    {"ImaAdpcm",
     [] {
         return WithFmt({0x0011, 2, 44100, 4});
     },
     "not playable: IMA ADPCM (format tag 0x0011)" CONVERT},
    {"Mp3", [] { return WithFmt({0x0055}); }, "not playable: MP3 (format tag 0x0055)" CONVERT},
    {"UnknownTag", [] { return WithFmt({0x1234}); },
     "not playable: an unknown format (format tag 0x1234)" CONVERT},
    {"ExtensibleALaw",
     [] {
         return Riff(
             {Chunk("fmt ", ExtensibleBody({1, 2, 8000, 8}, 6)), Chunk("data", StereoData)});
     },
     "not playable: A-law (extensible, sub-format 0x0006)" CONVERT},
    {"ExtensibleUnknownGuid",
     [] {
         Bytes body = ExtensibleBody({}, 1);
         body.back() ^= 0xFF;
         return Riff({Chunk("fmt ", body), Chunk("data", StereoData)});
     },
     "not playable: extensible format with an unknown sub-format" CONVERT},
    {"TwelveBitPcm",
     [] {
         return WithFmt({1, 2, 44100, 12});
     },
     "not playable: 12-bit PCM" CONVERT},
    {"SixteenBitFloat",
     [] {
         return WithFmt({3, 2, 44100, 16});
     },
     "not playable: 16-bit float" CONVERT},
    {"NoChannels",
     [] {
         return WithFmt({1, 0, 44100, 16});
     },
     "inconsistent fmt chunk: 0 channels" DAMAGED},
    {"RateTooLow",
     [] {
         return WithFmt({1, 2, 7999, 16});
     },
     "not playable: sample rate 7999 Hz, outside 8000 to 192000 Hz; convert it with: sox "
     "\"C:\\Мои звуки\\тон 1.wav\" -r 44100 \"C:\\Мои звуки\\тон 1-44100Hz.wav\""},
    {"RateTooHigh",
     [] {
         return WithFmt({1, 2, 192001, 16});
     },
     "not playable: sample rate 192001 Hz, outside 8000 to 192000 Hz; convert it with: sox "
     "\"C:\\Мои звуки\\тон 1.wav\" -r 44100 \"C:\\Мои звуки\\тон 1-44100Hz.wav\""},
    {"WrongBlockAlign",
     [] {
         return WithFmt({1, 2, 44100, 16, 2});
     },
     "inconsistent fmt chunk: block align 6 for 2 x 16 bits (expected 4)" DAMAGED},
    {"DataBeforeFmt",
     [] {
         return Riff({Chunk("data", StereoData), Chunk("fmt ", FmtBody({}))});
     },
     "inconsistent: data chunk before the fmt chunk" DAMAGED},
    {"TwoFmt",
     [] {
         return Riff(
             {Chunk("fmt ", FmtBody({})), Chunk("fmt ", FmtBody({})), Chunk("data", StereoData)});
     },
     "inconsistent: a second fmt chunk" DAMAGED},
    {"NoData", [] { return Riff({Chunk("fmt ", FmtBody({}))}); }, "no data chunk" DAMAGED},
    {"NoFmt",
     [] {
         return Riff({Chunk("LIST", {1, 2})});
     },
     "no fmt chunk" DAMAGED},
    {"EmptyData",
     [] {
         return Riff({Chunk("fmt ", FmtBody({})), Chunk("data", {})});
     },
     "no audio: the data chunk is empty" NO_AUDIO},
    {"StreamingDataWithNothingAfter",
     [] {
         return Riff({Chunk("fmt ", FmtBody({})), ChunkClaiming("data", 0xFFFFFFFFu, {})});
     },
     "no audio: the data chunk is empty" NO_AUDIO},
    {"LessThanAFrame",
     [] {
         return Riff({Chunk("fmt ", FmtBody({})), Chunk("data", {1, 2})});
     },
     "no audio: the data chunk holds less than one frame" NO_AUDIO},
    {"CutBeforeTheFirstFrame",
     [] {
         Bytes b = GoodStereo();
         b.resize(b.size() - 6);
         return b;
     },
     "no audio: the file is cut off before its first whole frame" NO_AUDIO},
};

#undef CONVERT
#undef FFMPEG
#undef NOT_WAV
#undef DAMAGED
#undef NO_AUDIO

INSTANTIATE_TEST_SUITE_P(Files, WavRefused, testing::ValuesIn(RefusedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The conversion's command names the user's file and the WAV to make beside it: the extension
// replaced, another name where the file itself is named .wav, a dot in a folder's name left be.
struct ConversionName {
    const char* name;
    const char* path;
    const char* made;
};

class WavConversion : public testing::TestWithParam<ConversionName> {};

TEST_P(WavConversion, NamesTheFileAndTheWavBesideIt) {
    const ConversionName& c = GetParam();
    const Opened o = Open(Bytes{'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0}, c.path);
    EXPECT_EQ(o.error, std::string("an MP3 file (with an ID3 tag), not WAV; convert it with: "
                                   "ffmpeg -i \"") +
                           c.path + "\" \"" + c.made + "\"");
}

const ConversionName ConversionNames[] = {
    {"ExtensionReplaced", "C:\\Music\\song.mp3", "C:\\Music\\song.wav"},
    {"AnMp3NamedWav", "C:\\Music\\SONG.WAV", "C:\\Music\\SONG-pcm.wav"},
    {"NoExtensionButADottedFolder", "C:\\My.Music\\noext", "C:\\My.Music\\noext.wav"},
    {"UnixPathWithCyrillicLetters", "/home/me/мои песни/песня.mp3", "/home/me/мои песни/песня.wav"},
};

INSTANTIATE_TEST_SUITE_P(Paths, WavConversion, testing::ValuesIn(ConversionNames),
                         [](const auto& info) { return std::string(info.param.name); });

// A good file cut anywhere: up to the data chunk's header it is refused with one line; from the
// first whole frame on it plays the whole frames it holds, with one line of warning.
TEST(WavCutAnywhere, RefusedBeforeTheFirstFrameThenPlaysWhatIsThere) {
    const Bytes file = Riff({Chunk("fmt ", FmtBody({})), Chunk("data", Pcm16({1, 2, 3, 4, 5, 6}))});
    constexpr std::size_t DataStart = 44;
    constexpr std::size_t FrameBytes = 4;
    for (std::size_t n = 0; n <= file.size(); ++n) {
        Opened o = Open(Bytes(file.begin(), file.begin() + n));
        if (n < DataStart + FrameBytes) {
            EXPECT_EQ(o.reader, nullptr) << n << " bytes";
            EXPECT_FALSE(o.error.empty()) << n << " bytes";
            EXPECT_EQ(o.error.find('\n'), std::string::npos) << o.error;
            continue;
        }
        ASSERT_NE(o.reader, nullptr) << n << " bytes: " << o.error;
        EXPECT_EQ(o.reader->Frames(), (n - DataStart) / FrameBytes) << n << " bytes";
        EXPECT_EQ(o.warnings.size(), n < file.size() ? 1u : 0u) << n << " bytes";
    }
}

// sox through a pipe, longer than the 2 GB its placeholder sizes give: the RIFF size, a
// placeholder too, ends where the placeholder data would, and the sound plays to the file's end.
TEST(WavStreamingPastItsPlaceholder, PlaysToTheEndOfTheFile) {
    constexpr std::uint64_t FileBytes = 0xA0000000u; // 2.5 GiB
    constexpr std::uint64_t DataStart = 44;
    const Bytes header = Patch32(
        Patch32(Riff({Chunk("fmt ", FmtBody({})), Chunk("data", {})}), DataSizeAt, 0x7FFFF000u),
        RiffSizeAt, 0x7FFFF024u);
    ASSERT_EQ(header.size(), DataStart);
    // The header, then silence: a file of that length without the memory of one.
    class HeaderThenSilence final : public ByteSource {
    public:
        explicit HeaderThenSilence(const Bytes& header) : header_(header) {}
        std::uint64_t Size() const override { return FileBytes; }
        std::size_t ReadAt(std::uint64_t offset, void* into, std::size_t count) override {
            const std::size_t n =
                static_cast<std::size_t>(std::min<std::uint64_t>(count, FileBytes - offset));
            std::memset(into, 0, n);
            if (offset < header_.size()) {
                std::memcpy(into, header_.data() + offset,
                            std::min<std::size_t>(n, header_.size() - offset));
            }
            return n;
        }

    private:
        const Bytes& header_;
    };
    std::vector<std::string> warnings;
    std::string error;
    auto reader =
        WavReader::Open(std::make_unique<HeaderThenSilence>(header), FILE_PATH, warnings, error);
    ASSERT_NE(reader, nullptr) << error;
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(reader->Frames(), (FileBytes - DataStart) / 4);
}

// A mono 24-bit file of several buffers' length, sample n holding n * 7 in its top 16 bits and
// n in its low byte.
class WavBuffered : public testing::Test {
protected:
    static constexpr std::size_t Frames = 50000; // 150 kB: more than two 64 KiB buffers
    static constexpr std::size_t DataStart = 44;

    static std::int16_t Expected(std::uint64_t n) {
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(n * 7));
    }

    void SetUp() override {
        Bytes d;
        for (std::uint32_t n = 0; n < Frames; ++n) {
            Put24(d, (n * 7 & 0xFFFF) << 8 | (n & 0xFF));
        }
        file_ = Riff({Chunk("fmt ", FmtBody({1, 1, 44100, 24})), Chunk("data", d)});
        auto counting = std::make_unique<CountingByteSource>(
            std::make_unique<MemoryByteSource>(file_.data(), file_.size()));
        reads_ = counting->reads();
        std::vector<std::string> warnings;
        std::string error;
        reader_ = WavReader::Open(std::move(counting), FILE_PATH, warnings, error);
        ASSERT_NE(reader_, nullptr) << error;
    }

    Bytes file_;
    std::shared_ptr<std::vector<CountingByteSource::Read>> reads_;
    std::unique_ptr<WavReader> reader_;
};

TEST_F(WavBuffered, OpeningReadsOnlyTheHeader) {
    // "RIFF" size "WAVE", the fmt chunk's header and body, the data chunk's header.
    std::size_t bytes = 0;
    for (const auto& r : *reads_) {
        EXPECT_LT(r.offset + r.count, DataStart + 1) << "read at " << r.offset;
        bytes += r.count;
    }
    EXPECT_EQ(bytes, 12u + 8 + 16 + 8);
    EXPECT_EQ(reader_->Frames(), Frames);
}

// Reads across buffer boundaries, backwards, overlapping and past the end all give the right
// samples, and each reads only from where it starts to one buffer past where it ends.
TEST_F(WavBuffered, EveryReadGivesItsFramesAndReadsNearThem) {
    struct Span {
        std::uint64_t first;
        std::size_t count;
    };
    const std::size_t perBuffer = WavReader::BufferBytes / 3;
    const Span spans[] = {{0, 10},      {5, 3},       {perBuffer - 10, 20},
                          {100, 49000}, {49990, 100}, {30000, 576},
                          {29000, 576}, {Frames, 1},  {Frames - 1, 1}};
    for (const Span& s : spans) {
        reads_->clear();
        std::vector<std::int16_t> pairs(2 * s.count, 12345);
        const std::size_t got = reader_->ReadStereo16(s.first, s.count, pairs.data());
        const std::size_t expected =
            s.first < Frames ? std::min<std::size_t>(s.count, Frames - s.first) : 0;
        ASSERT_EQ(got, expected) << "from " << s.first;
        for (std::size_t i = 0; i < got; ++i) {
            ASSERT_EQ(pairs[2 * i], Expected(s.first + i)) << "frame " << s.first + i;
            ASSERT_EQ(pairs[2 * i + 1], Expected(s.first + i)) << "frame " << s.first + i;
        }
        const std::uint64_t from = DataStart + 3 * s.first;
        const std::uint64_t to = DataStart + 3 * (s.first + got) + WavReader::BufferBytes;
        for (const auto& r : *reads_) {
            EXPECT_LE(r.count, WavReader::BufferBytes);
            EXPECT_GE(r.offset, from) << "reading from " << s.first;
            EXPECT_LE(r.offset + r.count, to) << "reading from " << s.first;
        }
    }
}

// A source that stops delivering bytes at `limit`, as a failing disk would.
class FailingByteSource final : public ByteSource {
public:
    FailingByteSource(const Bytes& file, std::size_t limit)
        : inner_(file.data(), file.size()), limit_(limit) {}
    std::uint64_t Size() const override { return inner_.Size(); }
    std::size_t ReadAt(std::uint64_t offset, void* into, std::size_t count) override {
        if (offset >= limit_) {
            return 0;
        }
        return inner_.ReadAt(offset, into, std::min<std::size_t>(count, limit_ - offset));
    }

private:
    MemoryByteSource inner_;
    std::size_t limit_;
};

// In the audio: the frames read before it, the rest is the caller's silence.
TEST(WavReadError, GivesTheFramesReadBeforeIt) {
    Bytes d;
    for (int n = 0; n < 300; ++n) {
        Put16(d, static_cast<unsigned>(n));
        Put16(d, static_cast<unsigned>(-n) & 0xFFFF);
    }
    const Bytes file = Riff({Chunk("fmt ", FmtBody({})), Chunk("data", d)});
    std::vector<std::string> warnings;
    std::string error;
    auto reader = WavReader::Open(std::make_unique<FailingByteSource>(file, 44 + 4 * 100 + 2),
                                  FILE_PATH, warnings, error);
    ASSERT_NE(reader, nullptr) << error;
    EXPECT_EQ(reader->Frames(), 300u);
    std::vector<std::int16_t> pairs(2 * 300);
    ASSERT_EQ(reader->ReadStereo16(0, 300, pairs.data()), 100u);
    EXPECT_EQ(pairs[2 * 99], 99);
    EXPECT_EQ(pairs[2 * 99 + 1], -99);
    EXPECT_EQ(reader->ReadStereo16(200, 10, pairs.data()), 0u);
}

// In the header: the file is refused, as unreadable rather than as malformed.
TEST(WavReadError, InTheHeaderRefusesTheFile) {
    const Bytes file = GoodStereo();
    for (const std::size_t limit : {0, 16, 30}) { // the RIFF header, a chunk header, the fmt body
        std::vector<std::string> warnings;
        std::string error;
        EXPECT_EQ(WavReader::Open(std::make_unique<FailingByteSource>(file, limit), FILE_PATH,
                                  warnings, error),
                  nullptr);
        EXPECT_EQ(error, "cannot read the file; check the drive it is on")
            << "failing from byte " << limit;
    }
}

// ---- a long file ----------------------------------------------------------------------------

// A 700 MB file, sparse: the header in front, a marked stretch near the end, zeros elsewhere
// (no disk space taken). Opening reads the header only; a read anywhere reads from where it
// starts to at most one buffer past where it ends; the reader holds nothing but its buffer.
TEST(WavLongFile, ReadsOnlyNearWhatIsAsked) {
    constexpr std::uint64_t FileBytes = 700ull << 20; // 734003200
    constexpr std::uint64_t DataStart = 44;
    constexpr std::uint64_t Frames = (FileBytes - DataStart) / 4; // 183500789, 69 minutes
    constexpr std::uint64_t Marked = 180000000;                   // 68 minutes in
    constexpr std::size_t MarkedFrames = 576;
    const testfiles::TempFolder folder;
    const std::filesystem::path path = folder / "wav_long_sparse.wav";
    {
        Bytes header =
            Riff({Chunk("fmt ", FmtBody({})),
                  ChunkClaiming("data", static_cast<std::uint32_t>(FileBytes - 44), {})});
        header = Patch32(header, 4, static_cast<std::uint32_t>(FileBytes - 8));
        ASSERT_EQ(header.size(), DataStart);
        Bytes marked;
        for (unsigned n = 0; n < MarkedFrames; ++n) {
            Put16(marked, n + 1);
            Put16(marked, (0u - n - 1) & 0xFFFF);
        }
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(header.data()), DataStart);
        out.seekp(static_cast<std::streamoff>(DataStart + 4 * Marked));
        out.write(reinterpret_cast<const char*>(marked.data()), 4 * MarkedFrames);
        out.seekp(static_cast<std::streamoff>(FileBytes - 1));
        out.put('\0');
        ASSERT_TRUE(out.good());
    }
    ASSERT_EQ(std::filesystem::file_size(path), FileBytes);

    auto file = std::make_unique<FileByteSource>(path);
    ASSERT_TRUE(file->ok());
    auto counting = std::make_unique<CountingByteSource>(std::move(file));
    const auto reads = counting->reads();
    std::vector<std::string> warnings;
    std::string error;
    auto reader = WavReader::Open(std::move(counting), FILE_PATH, warnings, error);
    ASSERT_NE(reader, nullptr) << error;
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(reader->Frames(), Frames);
    std::uint64_t opened = 0;
    for (const auto& r : *reads) {
        opened += r.count;
    }
    EXPECT_EQ(opened, DataStart) << "opening reads the 44-byte header, nothing of the audio";

    const auto readNear = [&](std::uint64_t first, std::size_t count, std::size_t expected) {
        reads->clear();
        std::vector<std::int16_t> pairs(2 * count);
        EXPECT_EQ(reader->ReadStereo16(first, count, pairs.data()), expected);
        for (const auto& r : *reads) {
            EXPECT_LE(r.count, WavReader::BufferBytes);
            EXPECT_GE(r.offset, DataStart + 4 * first);
            EXPECT_LE(r.offset + r.count, DataStart + 4 * (first + count) + WavReader::BufferBytes);
        }
        pairs.resize(2 * expected);
        return pairs;
    };
    const std::vector<std::int16_t> mark = readNear(Marked, MarkedFrames, MarkedFrames);
    for (std::size_t n = 0; n < MarkedFrames; ++n) {
        ASSERT_EQ(mark[2 * n], static_cast<int>(n + 1));
        ASSERT_EQ(mark[2 * n + 1], -static_cast<int>(n + 1));
    }
    const std::vector<std::int16_t> end = readNear(Frames - 10, MarkedFrames, 10);
    EXPECT_TRUE(std::all_of(end.begin(), end.end(), [](std::int16_t s) { return s == 0; }));
    const std::vector<std::int16_t> start = readNear(0, 4, 4);
    EXPECT_TRUE(std::all_of(start.begin(), start.end(), [](std::int16_t s) { return s == 0; }));

    // All the reader holds: its buffer and a few members, whatever the file's length.
    static_assert(sizeof(WavReader) < WavReader::BufferBytes + 256);
}

} // namespace
