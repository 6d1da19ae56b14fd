// What a file is by its first bytes: the sound formats that are no WAV, each by the signature
// its format defines for it (written out here byte by byte), and Windows program images by
// their PE machine field. The formats as the tools write them are in make_sound_files.py; a
// real 64-bit DLL is loaded under Wine (tools_messages_test.cpp).
#include "file_signatures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}
// A literal's bytes, its NULs included.
template <std::size_t N> Bytes Text(const char (&text)[N]) {
    return Bytes(text, text + N - 1);
}

Bytes Join(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// An ID3v2.4 tag header announcing `size` bytes of frames (a size of 4 x 7 bits), the frames
// themselves zero.
Bytes Id3Tag(std::uint32_t size) {
    Bytes b = {'I', 'D', '3', 4, 0, 0};
    for (int shift = 21; shift >= 0; shift -= 7) {
        b.push_back(static_cast<std::uint8_t>(size >> shift & 0x7F));
    }
    b.resize(b.size() + size);
    return b;
}

// An Ogg page header (27 bytes: "OggS", version, type, granule, serial, sequence, CRC, and one
// segment), then the first packet.
Bytes OggPage(const std::string& packet) {
    Bytes b = Text("OggS");
    b.resize(26);
    b.push_back(1);
    b.push_back(static_cast<std::uint8_t>(packet.size()));
    return Join(b, Text(packet));
}

// An ISO media file's first box: its size, "ftyp", the major brand.
Bytes Ftyp(const std::string& brand) {
    return Join({0, 0, 0, 0x20}, Text("ftyp" + brand));
}

struct SoundCase {
    const char* name;
    Bytes head;
    const char* format; // its name, or null for none
};

class SoundSignature : public testing::TestWithParam<SoundCase> {};

TEST_P(SoundSignature, NamesTheFormat) {
    const SoundCase& c = GetParam();
    const SoundFormat* f = OtherSoundFormat(c.head.data(), c.head.size());
    if (c.format == nullptr) {
        EXPECT_EQ(f, nullptr) << f->name;
    } else {
        ASSERT_NE(f, nullptr);
        EXPECT_STREQ(f->name, c.format);
    }
}

const SoundCase SoundCases[] = {
    // MPEG audio: 11 sync bits, version (11: MPEG-1, 10: MPEG-2, 01 reserved), layer (01: III,
    // 10: II, 11: I), then bit rate (1111 invalid) and rate (11 reserved). FF FB 90: MPEG-1
    // layer III, 128 kbit/s, 44.1 kHz.
    {"Mp3Frame", {0xFF, 0xFB, 0x90, 0x64}, "an MP3 file"},
    {"Mp3Mpeg2Frame", {0xFF, 0xF3, 0x40, 0xC4}, "an MP3 file"},
    {"Mp2Frame", {0xFF, 0xFD, 0x90, 0x04}, "an MP2 file"},
    {"ReservedVersion", {0xFF, 0xEB, 0x90, 0x64}, nullptr},
    {"InvalidBitRate", {0xFF, 0xFB, 0xF0, 0x64}, nullptr},
    {"ReservedRate", {0xFF, 0xFB, 0x9C, 0x64}, nullptr},
    // ADTS: 12 sync bits and layer 00.
    {"AacAdts", {0xFF, 0xF1, 0x50, 0x80}, "an AAC file (ADTS)"},
    // An ID3v2 tag tells nothing of what follows: the frame after it does, else it is an MP3's.
    {"Id3ThenMp3Frame", Join(Id3Tag(20), {0xFF, 0xFB, 0x90, 0x64}),
     "an MP3 file (with an ID3 tag)"},
    {"Id3TagLongerThanTheHead", Id3Tag(SignatureBytes), "an MP3 file (with an ID3 tag)"},
    {"Id3ThenFlac", Join(Id3Tag(0), Text("fLaC")), "a FLAC file"},
    {"Flac", Text("fLaC\x00\x00\x00\x22"), "a FLAC file"},
    {"OggVorbis", OggPage("\x01vorbis"), "an Ogg Vorbis file"},
    {"OggOpus", OggPage("OpusHead"), "an Opus file"},
    {"OggFlac",
     OggPage("\x7F"
             "FLAC"),
     "an Ogg FLAC file"},
    {"OggSpeex", OggPage("Speex   "), "an Ogg file"},
    {"OggCutShort", Text("OggS"), "an Ogg file"},
    {"M4a", Ftyp("M4A "), "an M4A file (MP4 audio)"},
    {"Mp4", Ftyp("isom"), "an MP4 file"},
    {"ThreeGp", Ftyp("3gp4"), "a 3GP file"},
    {"Aiff",
     Text("FORM\x00\x00\x10\x00"
          "AIFF"),
     "an AIFF file"},
    {"Aifc",
     Text("FORM\x00\x00\x10\x00"
          "AIFC"),
     "an AIFF-C file"},
    {"Avi",
     Text("RIFF\x00\x00\x10\x00"
          "AVI "),
     "an AVI file"},
    {"WavPack", Text("wvpk"), "a WavPack file"},
    {"MonkeysAudio", Text("MAC \x96\x0F"), "a Monkey's Audio file"},
    {"Asf", {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9}, "a WMA file (ASF)"},
    {"Matroska", {0x1A, 0x45, 0xDF, 0xA3, 0x9F}, "a Matroska or WebM file"},
    {"Caf", Text("caff\x00\x01"), "a CAF file"},
    {"Amr", Text("#!AMR\n"), "an AMR file"},
    {"Au", Text(".snd\x00\x00\x00\x18"), "an AU file"},
    // What is none of them.
    {"Wav",
     Text("RIFF\x24\x00\x00\x00"
          "WAVEfmt "),
     nullptr},
    {"Text", Text("hello wave file"), nullptr},
    {"Empty", {}, nullptr},
    {"OneByte", {0xFF}, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Formats, SoundSignature, testing::ValuesIn(SoundCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Any sound file, for the line on one given where a plug-in goes: WAV too (its RIFF form, and
// RF64 and BW64 for files over 4 GB: "RF64" or "BW64", a size, "WAVE"), and the other formats.
TEST(SoundFile, IsAWavOrAnotherFormat) {
    for (const char* wav : {"RIFF", "RF64", "BW64"}) {
        const Bytes head = Join(Text(wav), Text("\xFF\xFF\xFF\xFF"
                                                "WAVEfmt "));
        const SoundFormat* f = SoundFileFormat(head.data(), head.size());
        ASSERT_NE(f, nullptr) << wav;
        EXPECT_STREQ(f->name, "a WAV file") << wav;
    }
    const Bytes avi = Text("RIFF\x24\x00\x00\x00"
                           "AVI LIST");
    ASSERT_NE(SoundFileFormat(avi.data(), avi.size()), nullptr);
    EXPECT_STREQ(SoundFileFormat(avi.data(), avi.size())->name, "an AVI file");
    const Bytes text = Text("hello wave file");
    EXPECT_EQ(SoundFileFormat(text.data(), text.size()), nullptr);
}

// A DOS header whose e_lfanew (at 0x3C) points to 0x80, where the PE signature, the file header
// (machine first) and the optional header's magic lie.
Bytes PeImage(std::uint16_t machine, std::uint16_t magic) {
    Bytes b(0x80 + 26, 0);
    b[0] = 'M', b[1] = 'Z';
    b[0x3C] = 0x80;
    b[0x80] = 'P', b[0x81] = 'E';
    b[0x84] = machine & 0xFF, b[0x85] = machine >> 8;
    b[0x98] = magic & 0xFF, b[0x99] = magic >> 8;
    return b;
}

struct ImageCase {
    const char* name;
    Bytes head;
    ImageKind kind;
    bool is64Bit;
    const char* machine; // MachineName of its machine field
};

class ProgramSignature : public testing::TestWithParam<ImageCase> {};

TEST_P(ProgramSignature, TellsTheKindAndTheMachine) {
    const ImageCase& c = GetParam();
    const ProgramImage image = ReadProgramImage(c.head.data(), c.head.size());
    EXPECT_EQ(image.kind, c.kind);
    EXPECT_EQ(image.is64Bit, c.is64Bit);
    if (c.machine != nullptr) {
        EXPECT_STREQ(MachineName(image.machine), c.machine);
    }
}

// Machines and magics from the PE format: 0x14C x86, 0x8664 x64, 0xAA64 ARM64, 0x1C4 ARM
// Thumb-2; 0x10B PE32, 0x20B PE32+.
const ImageCase ImageCases[] = {
    {"X86", PeImage(0x014C, 0x010B), ImageKind::X86, false, "x86"},
    {"X64", PeImage(0x8664, 0x020B), ImageKind::OtherMachine, true, "x64"},
    {"Arm64", PeImage(0xAA64, 0x020B), ImageKind::OtherMachine, true, "ARM64"},
    {"Arm32", PeImage(0x01C4, 0x010B), ImageKind::OtherMachine, false, "ARM (Thumb-2)"},
    {"UnknownMachine", PeImage(0x1234, 0x010B), ImageKind::OtherMachine, false, nullptr},
    {"DosProgram",
     [] {
         Bytes b = PeImage(0x014C, 0x010B);
         b[0x3C] = 0; // no new header
         return b;
     }(),
     ImageKind::NotPortable, false, nullptr},
    {"SixteenBitWindows",
     [] {
         Bytes b = PeImage(0x014C, 0x010B);
         b[0x80] = 'N'; // "NE": a 16-bit Windows program
         return b;
     }(),
     ImageKind::NotPortable, false, nullptr},
    {"PeHeaderBeyondTheBytes",
     [] {
         Bytes b = PeImage(0x014C, 0x010B);
         b[0x3D] = 0x20; // 0x2080
         return b;
     }(),
     ImageKind::Unknown, false, nullptr},
    {"CutInTheDosHeader", Text("MZ\x90\x00"), ImageKind::Unknown, false, nullptr},
    {"Text", Text("text\n"), ImageKind::NotAProgram, false, nullptr},
    {"Empty", {}, ImageKind::NotAProgram, false, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Images, ProgramSignature, testing::ValuesIn(ImageCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
