// TRANSITIONAL: see legacy_audio.h.
#include "legacy_audio.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// RIFF layout: a 12-byte file header ("RIFF", size, "WAVE"), then chunks of an 8-byte header
// (four-letter id, little-endian size) and a body padded to an even length.
constexpr std::size_t RiffHeaderSize = 12;
constexpr std::size_t ChunkHeaderSize = 8;
constexpr std::size_t PcmFormatSize = 16;        // the fmt body of plain PCM
constexpr std::size_t ExtensibleFormatSize = 40; // with cbSize, valid bits, mask, sub-format
constexpr std::uint16_t FormatPcm = 0x0001;
constexpr std::uint16_t FormatExtensible = 0xFFFE;
// The sub-format GUID of PCM in an extensible fmt chunk: tag 1 then this fixed tail.
constexpr std::uint8_t PcmSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                               0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
constexpr int MinSampleRate = 4000;   // below any rate a player offers
constexpr int MaxSampleRate = 192000; // the highest common studio rate
// Files larger than this are refused before reading: ten seconds of CD audio is 1.7 MB.
constexpr long MaxFileBytes = 1L << 30;

std::uint16_t Le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// Each byte is widened to 32 unsigned bits before its shift, so FF FF FF FF gives 4294967295 and
// not a signed overflow.
std::uint32_t Le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The chunk id, printable characters only, for messages.
std::string ChunkName(const std::uint8_t* id) {
    std::string name = "'";
    for (int i = 0; i < 4; ++i) {
        name += (id[i] >= 0x20 && id[i] < 0x7F) ? static_cast<char>(id[i]) : '?';
    }
    return name + "'";
}

// Returns false in every case, so a check can set the message and leave in one statement.
bool Fail(std::string& error, std::string message) {
    error = std::move(message);
    return false;
}

// Filled by ParseFormat only after its checks have passed: channels is 1 or 2, bits 8 or 16,
// blockAlign 1, 2 or 4. ParseWav divides by blockAlign and by bits / 8 and relies on this.
struct Format {
    int channels;
    int sampleRate;
    int bits;
    std::size_t blockAlign;
};

// The caller must have made sure that size bytes are readable at body. The block align and byte
// rate are checked last because their expected values are computed from channels, bits and rate
// already accepted. On failure format is left as it was.
bool ParseFormat(const std::uint8_t* body, std::size_t size, Format& format, std::string& error) {
    if (size < PcmFormatSize) {
        return Fail(error, "fmt chunk is " + std::to_string(size) + " bytes, shorter than the " +
                               std::to_string(PcmFormatSize) + " of PCM");
    }
    const std::uint16_t tag = Le16(body);
    const std::uint16_t channels = Le16(body + 2);
    const std::uint32_t sampleRate = Le32(body + 4);
    const std::uint32_t byteRate = Le32(body + 8);
    const std::uint16_t blockAlign = Le16(body + 12);
    const std::uint16_t bits = Le16(body + 14);
    if (tag == FormatExtensible) {
        if (size < ExtensibleFormatSize) {
            return Fail(error, "extensible fmt chunk is " + std::to_string(size) +
                                   " bytes, shorter than " + std::to_string(ExtensibleFormatSize));
        }
        // The sub-format follows the 16 PCM bytes, cbSize (2), valid bits (2) and channel mask
        // (4), so it starts at 24 and its 16 bytes end at 40, the length just checked.
        const std::uint8_t* subFormat = body + 24;
        if (Le16(subFormat) != FormatPcm ||
            std::memcmp(subFormat + 2, PcmSubFormatTail, sizeof PcmSubFormatTail) != 0) {
            return Fail(error, "not PCM (extensible format with another sub-format); only PCM "
                               "is supported");
        }
    } else if (tag != FormatPcm) {
        // The longest text, such as 0xFFFF, takes 6 characters and the null.
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%04X", tag);
        return Fail(error, std::string("not PCM (format tag ") + hex +
                               ": compressed or floating-point); only PCM is supported");
    }
    if (channels != 1 && channels != 2) {
        return Fail(error, std::to_string(channels) + " channels; only mono or stereo");
    }
    if (bits != 8 && bits != 16) {
        return Fail(error, std::to_string(bits) + " bits per sample; only 8 or 16");
    }
    // Compared as unsigned, so a rate above 2147483647 is too high rather than negative, and the
    // later cast to int loses nothing.
    if (sampleRate < static_cast<std::uint32_t>(MinSampleRate) ||
        sampleRate > static_cast<std::uint32_t>(MaxSampleRate)) {
        return Fail(error, "sample rate " + std::to_string(sampleRate) + " Hz outside " +
                               std::to_string(MinSampleRate) + ".." +
                               std::to_string(MaxSampleRate));
    }
    // 16-bit stereo gives 2 * 2 = 4. ParseWav checks the data length by blockAlign but counts
    // samples by bits, so the two must agree.
    const std::uint32_t frameBytes = channels * (bits / 8u);
    if (blockAlign != frameBytes) {
        return Fail(error, "inconsistent fmt chunk: block align " + std::to_string(blockAlign) +
                               " for " + std::to_string(channels) + " x " + std::to_string(bits) +
                               " bits (expected " + std::to_string(frameBytes) + ")");
    }
    // With the rate already limited, the product is at most 192000 * 4 = 768000 and cannot wrap.
    // 44100 Hz in 16-bit stereo needs 176400.
    if (byteRate != sampleRate * frameBytes) {
        return Fail(error, "inconsistent fmt chunk: byte rate " + std::to_string(byteRate) +
                               " for " + std::to_string(sampleRate) + " Hz (expected " +
                               std::to_string(sampleRate * frameBytes) + ")");
    }
    format = {channels, static_cast<int>(sampleRate), bits, blockAlign};
    return true;
}

} // namespace

// Walks the chunks from byte 12 to the first data chunk, decodes that one and returns, so what
// follows it is not examined. Chunks with other ids are skipped once their length is checked. RF64
// and BW64, which SoundFileFormat also calls WAV, are refused here.
bool ParseWav(const std::uint8_t* data, std::size_t size, WavAudio& out, std::string& error) {
    if (size < RiffHeaderSize) {
        return Fail(error, "too short for a RIFF header (" + std::to_string(size) + " bytes)");
    }
    if (std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) {
        return Fail(error, "not a RIFF/WAVE file");
    }
    const std::uint32_t riffSize = Le32(data + 4);
    // The RIFF size includes the four bytes of "WAVE". Less than 4 would put end before byte 12,
    // where the chunks start.
    if (riffSize < 4) {
        return Fail(error, "inconsistent RIFF header: size " + std::to_string(riffSize));
    }
    // Compare without forming riffSize + 8, which could wrap on a 32-bit size_t.
    if (riffSize > size - 8) {
        return Fail(error, "truncated: the RIFF header announces " + std::to_string(riffSize) +
                               " bytes after it, the file has " + std::to_string(size - 8));
    }
    // Bytes past the RIFF chunk are not part of the file's audio.
    const std::size_t end = riffSize + std::size_t{8};

    bool haveFormat = false;
    Format format{};
    std::size_t pos = RiffHeaderSize;
    // Here pos is below end, and end is at most size, so the subtractions in the loop cannot wrap.
    // A RIFF size of exactly 4 gives end = 12, and the loop is not entered.
    while (pos < end) {
        if (end - pos < ChunkHeaderSize) {
            return Fail(error, "truncated chunk header at byte " + std::to_string(pos));
        }
        const std::uint8_t* id = data + pos;
        const std::uint32_t chunkSize = Le32(data + pos + 4);
        pos += ChunkHeaderSize;
        // Compared with what remains instead of adding chunkSize to pos, which could wrap on a
        // 32-bit size_t.
        if (chunkSize > end - pos) {
            return Fail(error, "truncated: chunk " + ChunkName(id) + " announces " +
                                   std::to_string(chunkSize) + " bytes, " +
                                   std::to_string(end - pos) + " remain");
        }
        const std::uint8_t* body = data + pos;
        if (std::memcmp(id, "fmt ", 4) == 0) {
            if (haveFormat) {
                return Fail(error, "inconsistent: a second fmt chunk");
            }
            if (!ParseFormat(body, chunkSize, format, error)) {
                return false;
            }
            haveFormat = true;
        } else if (std::memcmp(id, "data", 4) == 0) {
            // Until a fmt chunk is read, format is all zeros and the remainder below would divide
            // by zero.
            if (!haveFormat) {
                return Fail(error, "inconsistent: data chunk before the fmt chunk");
            }
            // With 4-byte frames, 4002 bytes leave 2 over and are refused. Zero passes this test
            // and is caught by the next one.
            if (chunkSize % format.blockAlign != 0) {
                return Fail(error, "inconsistent: data chunk of " + std::to_string(chunkSize) +
                                       " bytes is not a whole number of " +
                                       std::to_string(format.blockAlign) + "-byte frames");
            }
            if (chunkSize == 0) {
                return Fail(error, "no audio: the data chunk is empty");
            }
            // Samples of all channels, not frames: 4000 bytes of 16-bit stereo are 2000 samples,
            // or 1000 frames.
            const std::size_t count = chunkSize / (format.bits / 8);
            out.sampleRate = format.sampleRate;
            out.channels = format.channels;
            out.sourceBits = format.bits;
            // chunkSize has been checked against the bytes present, so this takes at most twice
            // the data's size, for 8-bit input.
            out.samples.resize(count);
            for (std::size_t i = 0; i < count; ++i) {
                // In 16 bits, the bytes 00 80 are 0x8000 and become -32768. In 8 bits, 0, 128 and
                // 255 become -32768, 0 and 32512.
                if (format.bits == 16) {
                    out.samples[i] = static_cast<std::int16_t>(Le16(body + 2 * i));
                } else {
                    // 8-bit PCM is unsigned with 128 as silence; scale it to the 16-bit range.
                    out.samples[i] = static_cast<std::int16_t>((body[i] - 128) * 256);
                }
            }
            return true;
        }
        // Odd-sized bodies carry one pad byte; a writer that dropped it at the end is tolerated.
        pos += chunkSize;
        // The pad byte is not counted in chunkSize: after a 5-byte body the next header starts 6
        // bytes on, and without this step its id would be read one byte early.
        if ((chunkSize & 1u) != 0 && pos < end) {
            ++pos;
        }
    }
    return Fail(error, haveFormat ? "no data chunk" : "no fmt chunk");
}

// Loads the whole file, then hands it to ParseWav. Each step runs only while ok holds, so one
// fclose serves success and failure alike; the size refusal returns earlier and closes the file
// itself.
bool ReadWavFile(const std::string& path, WavAudio& out, std::string& error) {
    // Binary mode matters on Windows, where text mode translates line ends and fread would return
    // fewer bytes than ftell reported.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return Fail(error, std::string("cannot open: ") + std::strerror(errno));
    }
    std::vector<std::uint8_t> bytes;
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    const long length = ok ? std::ftell(file) : -1;
    ok = ok && length >= 0 && std::fseek(file, 0, SEEK_SET) == 0;
    if (ok && length > MaxFileBytes) {
        std::fclose(file);
        return Fail(error, "too large (" + std::to_string(length) + " bytes)");
    }
    if (ok) {
        bytes.resize(static_cast<std::size_t>(length));
        // An empty file passes, as 0 equals 0; ParseWav then refuses it as too short before
        // touching the data pointer.
        ok = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    }
    std::fclose(file);
    if (!ok) {
        return Fail(error, "cannot read the file");
    }
    return ParseWav(bytes.data(), bytes.size(), out, error);
}

WavAudio MakeTestSignal(double seconds) {
    TestSignal signal(seconds);
    WavAudio audio;
    audio.sampleRate = signal.SampleRate();
    audio.channels = 2;
    audio.sourceBits = 16;
    // Two samples per frame, sized before ReadStereo16 writes through the raw pointer.
    audio.samples.resize(2 * static_cast<std::size_t>(signal.Frames()));
    signal.ReadStereo16(0, static_cast<std::size_t>(signal.Frames()), audio.samples.data());
    return audio;
}

void SpectrumAnalyzer::Frame(const std::int16_t* interleaved, std::size_t frames, int channels,
                             std::size_t position, SpectrumFrame& out) {
    std::int16_t pairs[2 * Winamp5Spectrum::FftSize];
    // A position at or past the end gives 0 instead of a wrapped difference, and the loop then
    // copies nothing. With 1000 frames and position 700, 300 pairs are copied.
    const std::size_t available = position < frames ? frames - position : 0;
    const std::size_t count = std::min(available, Winamp5Spectrum::FftSize);
    const std::size_t stride = channels == 2 ? 2 : 1;
    for (std::size_t n = 0; n < count; ++n) {
        const std::int16_t* frame = interleaved + (position + n) * stride;
        pairs[2 * n] = frame[0];
        // stride - 1 is 1 for stereo, the right sample, and 0 for mono, where the one sample
        // serves both sides.
        pairs[2 * n + 1] = frame[stride - 1];
    }
    spectrum_.Frame(pairs, count, out);
}
