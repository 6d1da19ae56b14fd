// The WAV reader against files as users have them: made by sox, ffmpeg and espeak-ng (also
// through a pipe, cut off, with a wrong byte rate), from the list that the tests under Wine play
// too (tests/support/make_sound_files.py, run by ctest before this test). Each carries a tone
// whose samples the reader must give back, or is read against the file's own bytes; the formats
// the reader does not play are refused with their one line and a hint, and the hint's
// conversion gives a file that plays. Native only: the tools run on the build machine.
#include "sound_files.h"
#include "test_files.h"
#include "wav_reader.h"
#include "wav_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr double Pi = 3.14159265358979323846;
constexpr double FullScale = 32767.0; // what a level of 1 is in 16-bit samples
constexpr std::size_t ReadFrames = 1000;
// Enough for every header the tools write: the data chunk starts within it.
constexpr std::size_t HeaderBytes = 64 * 1024;

fs::path PathOf(const SoundFile& f) {
    return fs::path(SOUND_FILES_DIR) / f.file;
}

struct Opened {
    std::unique_ptr<WavReader> reader;
    std::vector<std::string> warnings;
    std::string error;
};

Opened OpenFile(const fs::path& path) {
    Opened o;
    auto file = std::make_unique<wavtest::FileByteSource>(path);
    EXPECT_TRUE(file->ok()) << path
                            << ": missing: run tests/support/make_sound_files.py "
                               "(ctest runs it first)";
    o.reader = WavReader::Open(std::move(file), path.string(), o.warnings, o.error);
    return o;
}

std::string NameOf(const testing::TestParamInfo<SoundFile>& info) {
    return info.param.name;
}

// The data chunk's size as the tool wrote it.
std::uint32_t DataSize(const wavtest::Bytes& b) {
    const char data[] = "data";
    const auto at =
        static_cast<std::size_t>(std::search(b.begin(), b.end(), data, data + 4) - b.begin());
    if (at + 8 > b.size()) {
        ADD_FAILURE() << "no data chunk";
        return 0;
    }
    return b[at + 4] | b[at + 5] << 8 | b[at + 6] << 16 | std::uint32_t{b[at + 7]} << 24;
}

// Channel 0 and 1 of frame `n` as the tone is computed: level x 32767 x sin(2 pi f t), with f
// the tone's FFT bin x rate / 512.
double ToneAt(const SoundFile& f, int channel, std::uint64_t n) {
    const int bin = channel == 0 ? f.bin0 : f.bin1;
    const double level = channel == 0 ? f.level0 : f.level1;
    const double t = static_cast<double>(n) / f.rate;
    return level * FullScale * std::sin(2 * Pi * bin * f.rate / 512.0 * t);
}

class PlayableFile : public testing::TestWithParam<SoundFile> {};

TEST_P(PlayableFile, GivesItsSamples) {
    const SoundFile& f = GetParam();
    const fs::path path = PathOf(f);
    Opened o = OpenFile(path);
    ASSERT_NE(o.reader, nullptr) << o.error;
    EXPECT_EQ(o.reader->Description(), f.description);
    EXPECT_EQ(o.warnings,
              *f.warning ? std::vector<std::string>{f.warning} : std::vector<std::string>{});
    if (f.placeholder != 0) {
        EXPECT_EQ(DataSize(testfiles::ReadFileHead(path, HeaderBytes)), f.placeholder)
            << "the tool wrote the data size";
    }

    std::vector<std::int16_t> pairs(2 * ReadFrames);
    if (f.check == SoundFileCheck::Tone) {
        ASSERT_EQ(o.reader->Frames(), f.frames);
        const std::uint64_t toneFrames = std::min(f.toneFrames, f.frames);
        double worst = 0;
        for (std::uint64_t at = 0; at < toneFrames; at += ReadFrames) {
            const std::size_t got = o.reader->ReadStereo16(at, ReadFrames, pairs.data());
            ASSERT_EQ(got, std::min<std::uint64_t>(ReadFrames, f.frames - at));
            for (std::size_t i = 0; i < got && at + i < toneFrames; ++i) {
                worst = std::max({worst, std::abs(pairs[2 * i] - ToneAt(f, 0, at + i)),
                                  std::abs(pairs[2 * i + 1] - ToneAt(f, 1, at + i))});
            }
        }
        EXPECT_LE(worst, f.tolerance);
    } else if (f.check == SoundFileCheck::Bytes) {
        // Mono: both channels are the top 16 bits of each sample, read here off the file.
        const wavtest::Bytes bytes = testfiles::ReadFileBytes(path);
        ASSERT_GT(bytes.size(), f.dataStart);
        const std::uint64_t frames = (bytes.size() - f.dataStart) / f.sampleBytes;
        ASSERT_EQ(o.reader->Frames(), frames);
        bool sound = false;
        for (std::uint64_t at = 0; at < frames; at += ReadFrames) {
            const std::size_t got = o.reader->ReadStereo16(at, ReadFrames, pairs.data());
            ASSERT_EQ(got, std::min<std::uint64_t>(ReadFrames, frames - at));
            for (std::size_t i = 0; i < got; ++i) {
                const std::uint8_t* top =
                    &bytes[f.dataStart + (at + i) * f.sampleBytes + f.sampleBytes - 2];
                const auto expected = static_cast<std::int16_t>(top[0] | top[1] << 8);
                ASSERT_EQ(pairs[2 * i], expected) << "frame " << at + i;
                ASSERT_EQ(pairs[2 * i + 1], expected) << "frame " << at + i;
                sound = sound || expected != 0;
            }
        }
        EXPECT_TRUE(sound);
    } else {
        EXPECT_GT(o.reader->Frames(), 0u);
    }
}

std::vector<SoundFile> TheFilesThatPlay() {
    std::vector<SoundFile> files = SoundFilesOf(SoundFileGroup::Playable);
    for (SoundFileGroup more : {SoundFileGroup::Memory, SoundFileGroup::Playlist}) {
        const std::vector<SoundFile> group = SoundFilesOf(more);
        files.insert(files.end(), group.begin(), group.end());
    }
    return files;
}

INSTANTIATE_TEST_SUITE_P(Tools, PlayableFile, testing::ValuesIn(TheFilesThatPlay()), NameOf);

class UnplayableFile : public testing::TestWithParam<SoundFile> {};

// Refused with the line that names the format and the conversion (its "Converted" twin in the
// list is that conversion's file, and plays).
TEST_P(UnplayableFile, IsNamedWithItsHint) {
    const SoundFile& f = GetParam();
    Opened o = OpenFile(PathOf(f));
    EXPECT_EQ(o.reader, nullptr);
    EXPECT_EQ(o.error, RefusalIn(f, std::string(SOUND_FILES_DIR) + "/"));
}

INSTANTIATE_TEST_SUITE_P(Tools, UnplayableFile,
                         testing::ValuesIn(SoundFilesOf(SoundFileGroup::Refused)), NameOf);

} // namespace
