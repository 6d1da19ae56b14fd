// What a file is, told by its first bytes, for the lines that say why a tool cannot use it and
// what to do instead: sound formats other than WAV, and Windows program images built for
// another processor than the player's. Portable: no platform header.
#pragma once

#include <cstddef>
#include <cstdint>

// How many of a file's first bytes the readers below look at: every sound signature lies in
// the first 36, and linkers put the PE header within the first few hundred bytes.
constexpr std::size_t SignatureBytes = 4096;

struct SoundFormat {
    const char* name;      // with its article, for a sentence: "an MP3 file (with an ID3 tag)"
    const char* extension; // the format's usual one, for the conversion's example: "mp3"
};

// The sound format of a file that is not WAV, from its first `size` bytes (any number, also
// fewer than SignatureBytes); null when none is known. RIFF/WAVE itself is none of them.
const SoundFormat* OtherSoundFormat(const std::uint8_t* head, std::size_t size);
// The sound format of any sound file, WAV ("a WAV file": RIFF/WAVE, or RF64 and BW64, the WAVs
// for files over 4 GB) included; null when none is known.
const SoundFormat* SoundFileFormat(const std::uint8_t* head, std::size_t size);

enum class ImageKind : std::uint8_t {
    NotAProgram,  // no "MZ" at the start: no Windows program or DLL at all
    NotPortable,  // "MZ" but no PE header: a 16-bit Windows or DOS program
    X86,          // a PE image for 32-bit x86: what a 32-bit player can load
    OtherMachine, // a PE image for another processor (x64, ARM64, ...)
    Unknown,      // a PE header beyond the bytes given, or cut off
};

struct ProgramImage {
    ImageKind kind = ImageKind::Unknown;
    std::uint16_t machine = 0; // the PE header's machine field, for PE images
    bool is64Bit = false;      // a PE32+ image (its optional header's magic is 0x20B)
};

// The file's first `size` bytes read as a Windows program image.
ProgramImage ReadProgramImage(const std::uint8_t* head, std::size_t size);

// The processor a PE machine field names, as users know it: "x64", "ARM64", "ARM",
// "Itanium", "x86"; null for another value.
const char* MachineName(std::uint16_t machine);
