// The WAV reader against files as users have them: made here by sox, ffmpeg and espeak-ng
// (also through a pipe, cut off, with a wrong byte rate), each carrying a tone whose samples the
// reader must give back; the formats it does not play, refused with their one line and a hint
// that works; and a file of 700 MB read with one small buffer.
//
// The tools run through the shell of the build machine; under Wine (the same tests cross-built)
// they are out of reach and those cases are skipped. The long file needs no tool and runs in both.
#include "wav_reader.h"
#include "wav_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace wavtest;

constexpr double Pi = 3.14159265358979323846;

#ifdef _WIN32
constexpr bool ToolsReachable = false;
#else
constexpr bool ToolsReachable = true;
#endif
constexpr char NoTools[] = "sox, ffmpeg and espeak-ng run on the build machine, not under Wine";

std::string Dir() {
    const std::string dir = testing::TempDir() + "wav_files_test/";
    std::filesystem::create_directories(dir);
    return dir;
}

std::string Quoted(const std::string& path) {
    return "'" + path + "'";
}

// `command` with {src} and {out} replaced by the quoted paths.
std::string Fill(std::string command, const std::string& src, const std::string& out) {
    for (const auto& [key, value] : {std::pair{"{src}", src}, std::pair{"{out}", out}}) {
        for (auto at = command.find(key); at != std::string::npos; at = command.find(key)) {
            command.replace(at, std::string(key).size(), Quoted(value));
        }
    }
    return command;
}

bool Shell(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

Bytes ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const Bytes& b) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

struct Opened {
    std::unique_ptr<WavReader> reader;
    std::vector<std::string> warnings;
    std::string error;
};

Opened OpenFile(const std::string& path) {
    Opened o;
    auto file = std::make_unique<FileByteSource>(path);
    EXPECT_TRUE(file->ok()) << path;
    o.reader = WavReader::Open(std::move(file), o.warnings, o.error);
    return o;
}

// The tone every file carries, half a second of it: channel 0 a 1 kHz sine at half scale,
// channel 1 a 3 kHz sine at a quarter, any further channel a loud 200 Hz sine that must not be
// heard. Written by ffmpeg's expression source as 64-bit float, which the tools then convert.
constexpr double ToneSeconds = 0.5;
constexpr double LeftHz = 1000, LeftLevel = 0.5;
constexpr double RightHz = 3000, RightLevel = 0.25;

// Each test makes its own, as ctest runs them side by side.
std::string MakeSource(const std::string& name, int rate, int channels) {
    std::string expressions = "0.5*sin(2*PI*1000*t)";
    if (channels >= 2) {
        expressions += "|0.25*sin(2*PI*3000*t)";
    }
    for (int c = 2; c < channels; ++c) {
        expressions += "|0.9*sin(2*PI*200*t)";
    }
    const std::string src = Dir() + name + "_source.wav";
    const std::string layout = channels == 6 ? ":c=5.1" : "";
    EXPECT_TRUE(Shell("ffmpeg -loglevel error -y -f lavfi -i \"aevalsrc=" + expressions +
                      ":s=" + std::to_string(rate) + ":d=" + std::to_string(ToneSeconds) + layout +
                      "\" -c:a pcm_f64le " + Quoted(src)));
    return src;
}

struct ToneCase {
    const char* name;
    int rate;
    int channels; // of the source, and of the file
    const char* command;
    const char* description;
    int tolerance; // in steps of 16 bits: what the file's own sample size rounds away
    std::vector<std::string> warnings;
    std::uint32_t placeholder = 0;      // the data size a pipe leaves, if the tool wrote one
    std::uint64_t frames = 0;           // 0: the whole half second
    std::function<Bytes(Bytes)> edit{}; // applied to the file the tools made
};

// Failures name the case, not its bytes.
void PrintTo(const ToneCase& c, std::ostream* os) {
    *os << c.name;
}

class WavToolFile : public testing::TestWithParam<ToneCase> {};

TEST_P(WavToolFile, PlaysItsTone) {
    if (!ToolsReachable) {
        GTEST_SKIP() << NoTools;
    }
    const ToneCase& c = GetParam();
    const std::string src = MakeSource(c.name, c.rate, c.channels);
    const std::string out = Dir() + c.name + ".wav";
    ASSERT_TRUE(Shell(Fill(c.command, src, out))) << Fill(c.command, src, out);
    if (c.edit) {
        WriteFileBytes(out, c.edit(ReadFileBytes(out)));
    }
    if (c.placeholder != 0) {
        const Bytes b = ReadFileBytes(out);
        const char data[] = "data";
        const auto at = std::search(b.begin(), b.end(), data, data + 4) - b.begin();
        ASSERT_LE(static_cast<std::size_t>(at) + 8, b.size()) << "no data chunk";
        EXPECT_EQ(b[at + 4] | b[at + 5] << 8 | b[at + 6] << 16 | std::uint32_t{b[at + 7]} << 24,
                  c.placeholder)
            << "the tool wrote the data size";
    }

    Opened o = OpenFile(out);
    ASSERT_NE(o.reader, nullptr) << o.error;
    EXPECT_EQ(o.reader->Description(), c.description);
    EXPECT_EQ(o.warnings, c.warnings);
    const std::uint64_t frames =
        c.frames != 0 ? c.frames : static_cast<std::uint64_t>(c.rate * ToneSeconds);
    ASSERT_EQ(o.reader->Frames(), frames);

    double worst = 0;
    std::vector<std::int16_t> pairs(2 * 1000);
    for (std::uint64_t at = 0; at < frames; at += 1000) {
        const std::size_t got = o.reader->ReadStereo16(at, 1000, pairs.data());
        ASSERT_EQ(got, std::min<std::uint64_t>(1000, frames - at));
        for (std::size_t i = 0; i < got; ++i) {
            const double t = static_cast<double>(at + i) / c.rate;
            const double left = LeftLevel * 32767 * std::sin(2 * Pi * LeftHz * t);
            const double right =
                c.channels == 1 ? left : RightLevel * 32767 * std::sin(2 * Pi * RightHz * t);
            worst = std::max(
                {worst, std::abs(pairs[2 * i] - left), std::abs(pairs[2 * i + 1] - right)});
        }
    }
    EXPECT_LE(worst, c.tolerance);
    std::remove(out.c_str());
    std::remove(src.c_str());
}

// The canonical header's byte rate and data size, for the edits.
constexpr std::size_t ByteRateAt = 28;
constexpr std::size_t DataSizeAt = 40;

// Half a second of 44.1 kHz stereo 16-bit: 22050 frames, 88200 bytes of data.
const ToneCase ToneCases[] = {
    // Through a pipe: sizes left as placeholders. sox leaves them when it cannot know the
    // length, as when it reads raw samples from a pipe: 0x7FFFF000 rounded down to whole
    // frames (0x7FFFEFFC for 6-byte ones); ffmpeg to a pipe leaves 0xFFFFFFFF.
    {"SoxPipe16",
     44100,
     2,
     "sox -V1 {src} -t raw - | sox -V1 -D -t raw -r 44100 -c 2 -e floating-point -b 64 - -b 16 "
     "-t wav - | cat > {out}",
     "44100 Hz, stereo, 16-bit PCM",
     2,
     {},
     0x7FFFF000u},
    {"SoxPipeExtensible32",
     48000,
     2,
     "sox -V1 {src} -t raw - | sox -V1 -D -t raw -r 48000 -c 2 -e floating-point -b 64 - "
     "-e signed-integer -b 32 -t wav - | cat > {out}",
     "48000 Hz, stereo, 32-bit PCM",
     2,
     {},
     0x7FFFF000u},
    {"SoxPipe24",
     48000,
     2,
     "sox -V1 {src} -t raw - | sox -V1 -D -t raw -r 48000 -c 2 -e floating-point -b 64 - -b 24 "
     "-t wav - | cat > {out}",
     "48000 Hz, stereo, 24-bit PCM",
     2,
     {},
     0x7FFFEFFCu},
    {"FfmpegPipe",
     44100,
     2,
     "ffmpeg -loglevel error -i {src} -c:a pcm_s16le -f wav pipe:1 | cat > {out}",
     "44100 Hz, stereo, 16-bit PCM",
     2,
     {},
     0xFFFFFFFFu},
    {"Sox24", 44100, 2, "sox -V1 -D {src} -b 24 {out}", "44100 Hz, stereo, 24-bit PCM", 2, {}},
    {"Ffmpeg24",
     96000,
     2,
     "ffmpeg -loglevel error -i {src} -c:a pcm_s24le {out}",
     "96000 Hz, stereo, 24-bit PCM",
     2,
     {}},
    {"Sox32",
     44100,
     2,
     "sox -V1 -D {src} -e signed-integer -b 32 {out}",
     "44100 Hz, stereo, 32-bit PCM",
     2,
     {}},
    {"SoxFloat32",
     44100,
     2,
     "sox -V1 {src} -e floating-point -b 32 {out}",
     "44100 Hz, stereo, 32-bit float",
     1,
     {}},
    {"FfmpegFloat64",
     48000,
     2,
     "ffmpeg -loglevel error -i {src} -c:a pcm_f64le {out}",
     "48000 Hz, stereo, 64-bit float",
     1,
     {}},
    {"Ffmpeg51",
     48000,
     6,
     "ffmpeg -loglevel error -i {src} -c:a pcm_s16le {out}",
     "48000 Hz, 6 channels, 16-bit PCM",
     2,
     {}},
    {"Sox51Float",
     44100,
     6,
     "sox -V1 {src} -e floating-point -b 32 {out}",
     "44100 Hz, 6 channels, 32-bit float",
     1,
     {}},
    // 8 bits: steps of 256, and sox rounds to the nearest.
    {"Sox8", 22050, 2, "sox -V1 -D {src} -b 8 {out}", "22050 Hz, stereo, 8-bit PCM", 130, {}},
    {"SoxMono8k", 8000, 1, "sox -V1 -D {src} -b 16 {out}", "8000 Hz, mono, 16-bit PCM", 2, {}},
    {"Sox192k", 192000, 2, "sox -V1 -D {src} -b 24 {out}", "192000 Hz, stereo, 24-bit PCM", 2, {}},
    // Cut off 1001 bytes short: 87199 bytes of data, 21799 whole frames and 3 bytes more.
    {"SoxCutOff",
     44100,
     2,
     "sox -V1 -D {src} -b 16 {out} && truncate -s -1001 {out}",
     "44100 Hz, stereo, 16-bit PCM",
     2,
     {"cut off: the data chunk announces 88200 bytes, the file holds 87199; playing those"},
     0,
     21799},
    // Three bytes more than whole frames, and a data size that says so: the last partial frame
    // is dropped without a word.
    {"SoxPartialLastFrame",
     44100,
     2,
     "sox -V1 -D {src} -b 16 {out}",
     "44100 Hz, stereo, 16-bit PCM",
     2,
     {},
     0,
     22050,
     [](Bytes b) {
         b.insert(b.end(), {1, 2, 3});
         return Patch32(b, DataSizeAt, 88200 + 3);
     }},
    {"SoxByteRateOffByOne",
     44100,
     2,
     "sox -V1 -D {src} -b 16 {out}",
     "44100 Hz, stereo, 16-bit PCM",
     2,
     {"byte rate 176401 disagrees with 44100 Hz x 4-byte frames (176400); playing at 44100 Hz"},
     0,
     0,
     [](Bytes b) { return Patch32(b, ByteRateAt, 176400 + 1); }},
};

INSTANTIATE_TEST_SUITE_P(Tools, WavToolFile, testing::ValuesIn(ToneCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Pipe-written files without a tone of ours: speech, and sox's own synthesizer, exactly as a
// user types them. Their sizes are placeholders, so the frames are what the file holds; the
// samples are read here from the file's bytes, the top 16 bits of each.
struct PipeCase {
    const char* name;
    const char* command;
    const char* description;
    std::size_t dataStart;   // where the samples begin, read off the file by hand
    std::size_t sampleBytes; // mono, so also the frame's
};

void PrintTo(const PipeCase& c, std::ostream* os) {
    *os << c.name;
}

class WavPipeFile : public testing::TestWithParam<PipeCase> {};

TEST_P(WavPipeFile, PlaysToTheEndWithoutAWord) {
    if (!ToolsReachable) {
        GTEST_SKIP() << NoTools;
    }
    const PipeCase& c = GetParam();
    const std::string out = Dir() + c.name + ".wav";
    ASSERT_TRUE(Shell(Fill(c.command, "", out)));
    const Bytes bytes = ReadFileBytes(out);
    ASSERT_GT(bytes.size(), c.dataStart);

    Opened o = OpenFile(out);
    ASSERT_NE(o.reader, nullptr) << o.error;
    EXPECT_EQ(o.reader->Description(), c.description);
    EXPECT_TRUE(o.warnings.empty()) << o.warnings.front();
    const std::size_t frames = (bytes.size() - c.dataStart) / c.sampleBytes;
    ASSERT_EQ(o.reader->Frames(), frames);
    std::vector<std::int16_t> pairs(2 * frames);
    ASSERT_EQ(o.reader->ReadStereo16(0, frames, pairs.data()), frames);
    bool sound = false;
    for (std::size_t n = 0; n < frames; ++n) {
        const std::uint8_t* top = &bytes[c.dataStart + n * c.sampleBytes + c.sampleBytes - 2];
        const auto expected = static_cast<std::int16_t>(top[0] | top[1] << 8);
        ASSERT_EQ(pairs[2 * n], expected) << "frame " << n;
        ASSERT_EQ(pairs[2 * n + 1], expected) << "frame " << n;
        sound = sound || expected != 0;
    }
    EXPECT_TRUE(sound);
    std::remove(out.c_str());
}

const PipeCase PipeCases[] = {
    // RIFF 0x7FFFF024, data 0x7FFFF000, the canonical 44-byte header.
    {"EspeakNg", "espeak-ng --stdout hello > {out}", "22050 Hz, mono, 16-bit PCM", 44, 2},
    // RIFF 0x7FFFF048, data 0x7FFFF000; an extensible fmt (40) and a fact chunk (12) first.
    {"SoxSynth", "sox -V1 -n -t wav - synth 0.1 sine 440 | cat > {out}",
     "48000 Hz, mono, 32-bit PCM", 80, 4},
};

INSTANTIATE_TEST_SUITE_P(Tools, WavPipeFile, testing::ValuesIn(PipeCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct RefusedFileCase {
    const char* name;
    const char* command;
    const char* error;
};

void PrintTo(const RefusedFileCase& c, std::ostream* os) {
    *os << c.name;
}

class WavUnplayableFile : public testing::TestWithParam<RefusedFileCase> {};

// Refused with the line that names the format, and the conversion that line offers gives a
// file that plays.
TEST_P(WavUnplayableFile, IsNamedAndItsHintWorks) {
    if (!ToolsReachable) {
        GTEST_SKIP() << NoTools;
    }
    const RefusedFileCase& c = GetParam();
    const std::string src = MakeSource(c.name, 44100, 2);
    const std::string out = Dir() + c.name + ".wav";
    ASSERT_TRUE(Shell(Fill(c.command, src, out)));
    Opened o = OpenFile(out);
    EXPECT_EQ(o.reader, nullptr);
    EXPECT_EQ(o.error, c.error);

    const std::string converted = Dir() + c.name + "_converted.wav";
    const std::string hint = "sox in.wav -b 16 out.wav";
    ASSERT_NE(o.error.find(hint), std::string::npos);
    ASSERT_TRUE(Shell("sox -V1 " + Quoted(out) + " -b 16 " + Quoted(converted)));
    Opened again = OpenFile(converted);
    EXPECT_NE(again.reader, nullptr) << again.error;
    std::remove(out.c_str());
    std::remove(converted.c_str());
    std::remove(src.c_str());
}

#define CONVERT "; convert it with: sox in.wav -b 16 out.wav"

const RefusedFileCase RefusedFileCases[] = {
    {"SoxALaw", "sox -V1 {src} -e a-law {out}", "not playable: A-law (format tag 0x0006)" CONVERT},
    {"FfmpegALaw", "ffmpeg -loglevel error -i {src} -c:a pcm_alaw {out}",
     "not playable: A-law (format tag 0x0006)" CONVERT},
    {"SoxULaw", "sox -V1 {src} -e u-law {out}", "not playable: u-law (format tag 0x0007)" CONVERT},
    {"SoxMsAdpcm", "sox -V1 {src} -e ms-adpcm {out}",
     "not playable: Microsoft ADPCM (format tag 0x0002)" CONVERT},
    {"SoxImaAdpcm", "sox -V1 {src} -e ima-adpcm {out}",
     "not playable: IMA ADPCM (format tag 0x0011)" CONVERT},
    {"SoxGsm", "sox -V1 {src} -r 8000 -c 1 -e gsm-full-rate {out}",
     "not playable: GSM 6.10 (format tag 0x0031)" CONVERT},
    {"FfmpegRf64", "ffmpeg -loglevel error -i {src} -rf64 always -c:a pcm_s16le {out}",
     "not playable: RF64 (a WAV for files over 4 GB)" CONVERT},
};

#undef CONVERT

INSTANTIATE_TEST_SUITE_P(Tools, WavUnplayableFile, testing::ValuesIn(RefusedFileCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A 700 MB file, sparse: the header in front, a marked stretch near the end, zeros elsewhere
// (no disk space taken). Opening reads the header only; a read anywhere reads from where it
// starts to at most one buffer past where it ends; the reader holds nothing but its buffer.
TEST(WavLongFile, ReadsOnlyNearWhatIsAsked) {
    constexpr std::uint64_t FileBytes = 700ull << 20; // 734003200
    constexpr std::uint64_t DataStart = 44;
    constexpr std::uint64_t Frames = (FileBytes - DataStart) / 4; // 183500789, 69 minutes
    constexpr std::uint64_t Marked = 180000000;                   // 68 minutes in
    constexpr std::size_t MarkedFrames = 576;
    const std::string path = testing::TempDir() + "wav_long_sparse.wav";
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
    auto reader = WavReader::Open(std::move(counting), warnings, error);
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
    reader.reset();
    std::remove(path.c_str());
}

} // namespace
