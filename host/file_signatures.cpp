/*
 * Tells what a file is by comparing its first bytes with known signatures, without opening or
 * allocating anything. Sound files enter at SoundFileFormat, which settles WAV itself and hands
 * the rest to OtherSoundFormat; that tries the exact magic words first and leaves the looser MPEG
 * sync test for last. The answers point to constants with static storage, so callers free nothing
 * and formats can be compared by address. ReadProgramImage is a separate path: it goes from the
 * DOS header to the PE header and sorts the image by machine and width. Lengths are checked before
 * reading, so a short prefix gives a vaguer answer, not a read past the end.
 */
#include "file_signatures.h"

#include <cstring>

namespace {

// The length test comes first, so memcmp runs only when all count bytes lie inside the buffer; a
// signature cut off by the end counts as absent. The sum must not wrap: callers pass small
// offsets, or one already checked against size.
bool Has(const std::uint8_t* head, std::size_t size, std::size_t at, const char* bytes,
         std::size_t count) {
    return at + count <= size && std::memcmp(head + at, bytes, count) == 0;
}

// The length comes from the array type, less the terminating null: "OggS" is an array of 5, so 4
// bytes are compared.
template <std::size_t N>
bool Has(const std::uint8_t* head, std::size_t size, std::size_t at, const char (&text)[N]) {
    return Has(head, size, at, text, N - 1);
}

std::uint16_t Le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// The top byte is made unsigned before its shift, since 0x80 or more shifted by 24 does not fit a
// signed int.
std::uint32_t Le32(const std::uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t{p[3]} << 24;
}

// The formats by their signatures.
constexpr SoundFormat Id3Mp3 = {"an MP3 file (with an ID3 tag)", "mp3"};
constexpr SoundFormat Mp3 = {"an MP3 file", "mp3"};
constexpr SoundFormat Mp2 = {"an MP2 file", "mp2"};
constexpr SoundFormat Mp1 = {"an MP1 file", "mp1"};
constexpr SoundFormat Adts = {"an AAC file (ADTS)", "aac"};
constexpr SoundFormat Flac = {"a FLAC file", "flac"};
constexpr SoundFormat OggVorbis = {"an Ogg Vorbis file", "ogg"};
constexpr SoundFormat OggOpus = {"an Opus file", "opus"};
constexpr SoundFormat OggFlac = {"an Ogg FLAC file", "oga"};
constexpr SoundFormat Ogg = {"an Ogg file", "ogg"};
constexpr SoundFormat M4a = {"an M4A file (MP4 audio)", "m4a"};
constexpr SoundFormat Mp4 = {"an MP4 file", "mp4"};
constexpr SoundFormat ThreeGp = {"a 3GP file", "3gp"};
constexpr SoundFormat Aiff = {"an AIFF file", "aiff"};
constexpr SoundFormat Aifc = {"an AIFF-C file", "aifc"};
constexpr SoundFormat Avi = {"an AVI file", "avi"};
constexpr SoundFormat WavPack = {"a WavPack file", "wv"};
constexpr SoundFormat MonkeysAudio = {"a Monkey's Audio file", "ape"};
constexpr SoundFormat Asf = {"a WMA file (ASF)", "wma"};
constexpr SoundFormat Matroska = {"a Matroska or WebM file", "mka"};
constexpr SoundFormat Caf = {"a CAF file", "caf"};
constexpr SoundFormat Amr = {"an AMR file", "amr"};
constexpr SoundFormat Au = {"an AU file", "au"};
constexpr SoundFormat Wav = {"a WAV file", "wav"};

constexpr char AsfGuid[] = "\x30\x26\xB2\x75\x8E\x66\xCF\x11"; // the first half of ASF's GUID
constexpr char MatroskaId[] = "\x1A\x45\xDF\xA3";              // EBML's header element

// An MPEG audio frame header: 11 sync bits, then version, layer, bit rate and rate fields
// without their reserved values. ADTS (AAC) shares 12 sync bits and has layer 0.
const SoundFormat* MpegFrame(const std::uint8_t* head, std::size_t size) {
    if (size < 3 || head[0] != 0xFF || (head[1] & 0xE0) != 0xE0) {
        return nullptr;
    }
    // The layer bits count backwards: 1 is Layer III, 2 is Layer II, 3 is Layer I. FF FB 90 gives
    // version 3, layer 1, bit rate 9 and rate 0: an MP3.
    const int version = head[1] >> 3 & 3;
    const int layer = head[1] >> 1 & 3;
    // Must come before the test below, which rejects layer 0. FF F1 is taken here; FF E1, with
    // only 11 sync bits, goes on and gets null.
    if ((head[1] & 0xF0) == 0xF0 && layer == 0) {
        return &Adts;
    }
    const int bitRate = head[2] >> 4;
    const int rate = head[2] >> 2 & 3;
    if (version == 1 || layer == 0 || bitRate == 15 || rate == 3) {
        return nullptr;
    }
    return layer == 1 ? &Mp3 : layer == 2 ? &Mp2 : &Mp1;
}

const SoundFormat* OggStream(const std::uint8_t* head, std::size_t size) {
    // The first page's header is 27 bytes and its segment table; the first packet follows.
    if (size < 27) {
        return &Ogg;
    }
    // Byte 26 counts the segments, each with one table byte. With one segment the packet starts at
    // 28, and "OpusHead" ends at 36.
    const std::size_t packet = 27 + std::size_t{head[26]};
    if (Has(head, size, packet, "\x01vorbis")) {
        return &OggVorbis;
    }
    if (Has(head, size, packet, "OpusHead")) {
        return &OggOpus;
    }
    // The literal is in two parts because a hex escape takes in every hex digit after it, and the
    // F of FLAC is one.
    if (Has(head, size, packet,
            "\x7F"
            "FLAC")) {
        return &OggFlac;
    }
    return &Ogg;
}

// Expects "ftyp" at byte 4 and judges by the brand at byte 8. "3gp" is compared without its fourth
// character, so 3gp4 and 3gp5 both match; another brand, or one cut off, is reported as MP4.
const SoundFormat* IsoMedia(const std::uint8_t* head, std::size_t size) {
    if (Has(head, size, 8, "M4A ") || Has(head, size, 8, "M4B ")) {
        return &M4a;
    }
    if (Has(head, size, 8, "3gp")) {
        return &ThreeGp;
    }
    return &Mp4;
}

} // namespace

const SoundFormat* OtherSoundFormat(const std::uint8_t* head, std::size_t size) {
    if (Has(head, size, 0, "ID3")) {
        // An ID3v2 tag: 10 bytes, a size of 4 times 7 bits, and a footer of 10 if its flag says
        // so. What follows tells the format; a tag longer than the bytes given is an MP3's.
        constexpr std::size_t TagHeader = 10;
        if (size >= TagHeader) {
            // Size bytes 00 00 02 01 give 2 * 128 + 1 = 257, so the tag takes 267 bytes, or 277
            // with a footer.
            const std::size_t tag = TagHeader +
                                    (head[6] << 21 | head[7] << 14 | head[8] << 7 | head[9]) +
                                    (head[5] & 0x10 ? TagHeader : 0);
            if (tag < size) {
                // A tag is at least 10 bytes, so each recursion gets a shorter rest and ends, even
                // when several tags follow one another.
                const SoundFormat* inside = OtherSoundFormat(head + tag, size - tag);
                // A plain MP3 is passed over so that the answer below can mention the tag; an
                // unrecognised rest ends there too.
                if (inside != nullptr && inside != &Mp3) {
                    return inside;
                }
            }
        }
        return &Id3Mp3;
    }
    if (Has(head, size, 0, "fLaC")) {
        return &Flac;
    }
    if (Has(head, size, 0, "OggS")) {
        return OggStream(head, size);
    }
    if (Has(head, size, 4, "ftyp")) {
        return IsoMedia(head, size);
    }
    if (Has(head, size, 0, "FORM")) {
        if (Has(head, size, 8, "AIFF")) {
            return &Aiff;
        }
        if (Has(head, size, 8, "AIFC")) {
            return &Aifc;
        }
    }
    if (Has(head, size, 0, "RIFF") && Has(head, size, 8, "AVI ")) {
        return &Avi;
    }
    if (Has(head, size, 0, "wvpk")) {
        return &WavPack;
    }
    if (Has(head, size, 0, "MAC ")) {
        return &MonkeysAudio;
    }
    if (Has(head, size, 0, AsfGuid)) {
        return &Asf;
    }
    if (Has(head, size, 0, MatroskaId)) {
        return &Matroska;
    }
    if (Has(head, size, 0, "caff")) {
        return &Caf;
    }
    if (Has(head, size, 0, "#!AMR")) {
        return &Amr;
    }
    if (Has(head, size, 0, ".snd")) {
        return &Au;
    }
    return MpegFrame(head, size);
}

// WAV has to be tested here because OtherSoundFormat returns null for it. Bytes 4 to 7, the size
// field, are not looked at.
const SoundFormat* SoundFileFormat(const std::uint8_t* head, std::size_t size) {
    const bool wav =
        (Has(head, size, 0, "RIFF") || Has(head, size, 0, "RF64") || Has(head, size, 0, "BW64")) &&
        Has(head, size, 8, "WAVE");
    return wav ? &Wav : OtherSoundFormat(head, size);
}

namespace {

// The PE format's fixed places.
constexpr std::size_t DosHeaderSize = 0x40;
constexpr std::size_t PeOffsetAt = 0x3C;    // e_lfanew: where the PE header starts
constexpr std::size_t MachineAt = 4;        // after "PE\0\0"
constexpr std::size_t OptionalMagicAt = 24; // after the signature and the 20-byte file header
constexpr std::uint16_t Pe32PlusMagic = 0x20B;

constexpr std::uint16_t MachineX86 = 0x014C;

struct Machine {
    std::uint16_t value;
    const char* name;
};

constexpr Machine Machines[] = {
    {MachineX86, "x86"}, {0x8664, "x64"},           {0xAA64, "ARM64"},
    {0x01C0, "ARM"},     {0x01C4, "ARM (Thumb-2)"}, {0x0200, "Itanium"},
};

} // namespace

ProgramImage ReadProgramImage(const std::uint8_t* head, std::size_t size) {
    // Starts as Unknown with machine 0, so the early returns set kind at most.
    ProgramImage image;
    if (!Has(head, size, 0, "MZ")) {
        image.kind = ImageKind::NotAProgram;
        return image;
    }
    if (size < DosHeaderSize) {
        return image; // Unknown
    }
    const std::uint32_t pe = Le32(head + PeOffsetAt);
    if (pe < DosHeaderSize) {
        image.kind = ImageKind::NotPortable; // a DOS program's header, pointing at nothing
        return image;
    }
    // The first test keeps the subtraction from wrapping. From the PE header on, 26 bytes are
    // needed, up to the end of the optional header's magic: with pe at 0x80 (128), 154 bytes in
    // all.
    if (pe > size || size - pe < OptionalMagicAt + 2) {
        return image; // Unknown: beyond the bytes given
    }
    if (!Has(head, size, pe, "PE\0\0", 4)) {
        image.kind = ImageKind::NotPortable;
        return image;
    }
    image.machine = Le16(head + pe + MachineAt);
    image.is64Bit = Le16(head + pe + OptionalMagicAt) == Pe32PlusMagic;
    // An x86 machine value with the PE32+ magic counts as OtherMachine, and so does a machine
    // value that the table below does not list.
    image.kind =
        image.machine == MachineX86 && !image.is64Bit ? ImageKind::X86 : ImageKind::OtherMachine;
    return image;
}

const char* MachineName(std::uint16_t machine) {
    for (const Machine& m : Machines) {
        if (m.value == machine) {
            return m.name;
        }
    }
    return nullptr;
}
