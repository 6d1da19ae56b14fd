/*
 * Finds the sound in a RIFF/WAVE file and hands it out as 16-bit samples, whatever width the file
 * stores. Open checks the file header, walks the chunks, lets ParseFormat fill a WavFormat from
 * the fmt body and settles how many whole frames the data chunk gives; the constructor then picks
 * one decode function for that format. ReadStereo16 and Read16 both go through ReadFrames, which
 * calls Fill when a frame is not in the buffer. They share and change that buffer, so reads on one
 * reader must not overlap.
 */
#include "wav_reader.h"

#include "file_signatures.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

// RIFF layout: a 12-byte file header ("RIFF", size, "WAVE"), then chunks of an 8-byte header
// (four-letter id, little-endian size) and a body padded to an even length.
constexpr std::size_t RiffHeaderSize = 12;
// Also the distance from the start of the file to where the RIFF size begins to count.
constexpr std::size_t ChunkHeaderSize = 8;
constexpr std::size_t PcmFormatSize = 16;        // the fmt body of plain PCM
constexpr std::size_t ExtensibleFormatSize = 40; // with cbSize, valid bits, mask, sub-format
constexpr std::size_t SubFormatOffset = 24;      // the sub-format GUID in an extensible body
constexpr std::uint16_t FormatPcm = 0x0001;
constexpr std::uint16_t FormatFloat = 0x0003;
constexpr std::uint16_t FormatExtensible = 0xFFFE;
// An extensible fmt chunk's sub-format is a format tag followed by this fixed GUID tail.
constexpr std::uint8_t SubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                            0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
constexpr int MinSampleRate = WavReader::MinSampleRate;
constexpr int MaxSampleRate = WavReader::MaxSampleRate;
// Sizes left by writers that could not seek back to fill them in (see the header): 0 and
// 0xFFFFFFFF, and the largest size sox and espeak-ng dare to write, which sox rounds down to
// whole frames (0x7FFFEFFC for 6-byte frames).
constexpr std::uint32_t UnknownSize = 0xFFFFFFFFu;
constexpr std::uint32_t LargestPlaceholder = 0x7FFFF000u;

// What to do with a file whose chunks do not hold together, or that holds no sound.
constexpr char DamagedHint[] = "; the file is damaged: make it again from its source";
constexpr char NoAudioHint[] = "; give a WAV file with sound in it";
constexpr char CannotReadText[] = "cannot read the file; check the drive it is on";

// Names of the formats people meet in WAV files that are not played.
struct NamedTag {
    std::uint16_t tag;
    const char* name;
};
// Looked up only once PCM and float are ruled out; a tag that is not here is still refused, as an
// unknown format.
constexpr NamedTag TagNames[] = {
    {0x0002, "Microsoft ADPCM"}, {0x0006, "A-law"},      {0x0007, "u-law"}, {0x0011, "IMA ADPCM"},
    {0x0031, "GSM 6.10"},        {0x0050, "MPEG audio"}, {0x0055, "MP3"},
};

std::uint16_t Le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

std::uint32_t Le32(const std::uint8_t* p) {
    // Each byte is widened before its shift: as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint64_t Le64(const std::uint8_t* p) {
    return static_cast<std::uint64_t>(Le32(p)) | static_cast<std::uint64_t>(Le32(p + 4)) << 32;
}

// The array reference takes four letters and their terminator, so an id of another length does not
// compile; the terminator is not compared.
bool IsId(const std::uint8_t* p, const char (&id)[5]) {
    return std::memcmp(p, id, 4) == 0;
}

// The chunk id, printable characters only, for messages.
std::string ChunkName(const std::uint8_t* id) {
    std::string name = "'";
    for (int i = 0; i < 4; ++i) {
        name += (id[i] >= 0x20 && id[i] < 0x7F) ? static_cast<char>(id[i]) : '?';
    }
    return name + "'";
}

std::string Hex16(unsigned v) {
    // Room for "0x", four digits and the terminator, 7 bytes in all; the mask below keeps a larger
    // value from needing more digits.
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%04X", v & 0xFFFFu);
    return hex;
}

std::string TagName(std::uint16_t tag) {
    for (const NamedTag& t : TagNames) {
        if (t.tag == tag) {
            return t.name;
        }
    }
    return "an unknown format";
}

// ---- the commands that make a file the reader plays, for the user's own file ---------------

std::string Quoted(const std::string& path) {
    return "\"" + path + "\"";
}

// Folds the case of A to Z only, so the bytes of other UTF-8 characters must match exactly.
bool SameAscii(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// `path` with its extension replaced by `suffix` and ".wav": the converted file beside it, under
// another name than the file itself.
std::string Beside(const std::string& path, const std::string& suffix) {
    const std::size_t name = path.find_last_of("\\/");
    const std::size_t dot = path.rfind('.');
    // A dot counts only after the first character of the file name: "C:\a.b\song" and "C:\x\.wav"
    // have no extension here. The npos test comes first because npos would pass as a dot far to
    // the right.
    const bool extension =
        dot != std::string::npos && dot > (name == std::string::npos ? 0 : name + 1);
    const std::string stem = extension ? path.substr(0, dot) : path;
    const std::string converted = stem + suffix + ".wav";
    // With an empty suffix "song.WAV" would become "song.wav", the same file on Windows, and the
    // converter would write over its own input; it becomes "song-pcm.wav" instead.
    return SameAscii(converted, path) ? stem + suffix + "-pcm.wav" : converted;
}

std::string Ffmpeg(const std::string& path) {
    return "ffmpeg -i " + Quoted(path) + " " + Quoted(Beside(path, ""));
}

// The suffix keeps the output apart from the input: "a.wav" becomes "a-16bit.wav".
std::string Unplayable(const std::string& what, const std::string& path) {
    return "not playable: " + what + "; convert it with: sox " + Quoted(path) + " -b 16 " +
           Quoted(Beside(path, "-16bit"));
}

std::string NotWav(const std::string& path) {
    return "give a WAV file, or make one with: " + Ffmpeg(path);
}

// `blockAlign` must not be 0; Open calls this only after ParseFormat has refused 0 channels. The
// last test catches the rounded placeholder: 0x7FFFF000 is 2147479552, and 2147479552 / 6 * 6
// gives 2147479548, which is 0x7FFFEFFC.
bool IsStreamingSize(std::uint32_t size, std::size_t blockAlign) {
    return size == 0 || size == UnknownSize || size == LargestPlaceholder ||
           size == LargestPlaceholder / blockAlign * blockAlign;
}

// Conversions to the player's 16 bits (see the header). Integer samples are little-endian.
std::int16_t FromU8(const std::uint8_t* p) {
    return static_cast<std::int16_t>((p[0] - 128) * 256);
}
// In little-endian order the top two bytes come last, so reading starts at Bytes - 2. The 24-bit
// sample 0x123456 is stored as 56 34 12; reading from offset 1 gives 0x1234. For 16 bits the
// offset is 0 and the sample passes unchanged.
template <std::size_t Bytes> std::int16_t TopSixteen(const std::uint8_t* p) {
    return static_cast<std::int16_t>(Le16(p + Bytes - 2));
}
// Full scale is 32767 on both sides, so -1.0 gives -32767, and -32768 is reached only by values
// beyond -1.0. Halves round away from zero: 0.5 scales to 16383.5 and gives 16384.
std::int16_t FromUnitFloat(double v) {
    const double scaled = v * 32767.0;
    // NaN compares false with both limits below, so without this test it would reach lround, which
    // has no defined result for it.
    if (std::isnan(scaled)) {
        return 0;
    }
    if (scaled >= 32767.0) {
        return 32767;
    }
    if (scaled <= -32768.0) {
        return -32768;
    }
    return static_cast<std::int16_t>(std::lround(scaled));
}
std::int16_t FromFloat32(const std::uint8_t* p) {
    static_assert(std::numeric_limits<float>::is_iec559 && sizeof(float) == 4);
    // Building the bits from bytes makes the result independent of the machine's byte order, and
    // memcpy turns them into a float without an aliasing or alignment problem.
    const std::uint32_t bits = Le32(p);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return FromUnitFloat(v);
}
std::int16_t FromFloat64(const std::uint8_t* p) {
    static_assert(std::numeric_limits<double>::is_iec559 && sizeof(double) == 8);
    const std::uint64_t bits = Le64(p);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return FromUnitFloat(v);
}

// Returns false so that a check can set its message and leave in one statement.
bool Fail(std::string& error, std::string message) {
    error = std::move(message);
    return false;
}

// Decodes a fmt body of `size` bytes, of which `body` holds the first min(size, 40).
bool ParseFormat(const std::uint8_t* body, std::uint32_t size, const std::string& path,
                 WavFormat& format, std::vector<std::string>& warnings, std::string& error) {
    // The fields read below end at byte 16, so a shorter body would leave some of them unset by
    // the file.
    if (size < PcmFormatSize) {
        return Fail(error, "fmt chunk is " + std::to_string(size) + " bytes, shorter than the " +
                               std::to_string(PcmFormatSize) + " of PCM" + DamagedHint);
    }
    std::uint16_t tag = Le16(body);
    const std::uint16_t channels = Le16(body + 2);
    const std::uint32_t sampleRate = Le32(body + 4);
    const std::uint32_t byteRate = Le32(body + 8);
    const std::uint16_t blockAlign = Le16(body + 12);
    const std::uint16_t bits = Le16(body + 14);
    std::string name; // how messages call the format
    if (tag == FormatExtensible) {
        // The sub-format GUID takes bytes 24 to 39, so all 40 bytes must come from the file before
        // it is compared.
        if (size < ExtensibleFormatSize) {
            return Fail(error, "extensible fmt chunk is " + std::to_string(size) +
                                   " bytes, shorter than " + std::to_string(ExtensibleFormatSize) +
                                   DamagedHint);
        }
        const std::uint8_t* subFormat = body + SubFormatOffset;
        if (std::memcmp(subFormat + 2, SubFormatTail, sizeof SubFormatTail) != 0) {
            return Fail(error, Unplayable("extensible format with an unknown sub-format", path));
        }
        // From here on the sub-format stands in for the tag, so extensible files pass through the
        // same checks as plain ones. The sample width still comes from the plain field at offset
        // 14.
        tag = Le16(subFormat);
        name = " (extensible, sub-format " + Hex16(tag) + ")";
    } else {
        name = " (format tag " + Hex16(tag) + ")";
    }
    // Only widths of whole bytes get past these branches; the frame size below and the decoders
    // count on that.
    if (tag == FormatPcm) {
        format.encoding = SampleEncoding::Pcm;
        if (bits != 8 && bits != 16 && bits != 24 && bits != 32) {
            return Fail(error, Unplayable(std::to_string(bits) + "-bit PCM", path));
        }
    } else if (tag == FormatFloat) {
        format.encoding = SampleEncoding::Float;
        if (bits != 32 && bits != 64) {
            return Fail(error, Unplayable(std::to_string(bits) + "-bit float", path));
        }
    } else {
        return Fail(error, Unplayable(TagName(tag) + name, path));
    }
    // With 0 channels the expected frame size would be 0 too, so a block align of 0 would pass the
    // check below and later be divided by.
    if (channels == 0) {
        return Fail(error, std::string("inconsistent fmt chunk: 0 channels") + DamagedHint);
    }
    if (sampleRate < static_cast<std::uint32_t>(MinSampleRate) ||
        sampleRate > static_cast<std::uint32_t>(MaxSampleRate)) {
        return Fail(error, "not playable: sample rate " + std::to_string(sampleRate) +
                               " Hz, outside " + std::to_string(MinSampleRate) + " to " +
                               std::to_string(MaxSampleRate) + " Hz; convert it with: sox " +
                               Quoted(path) + " -r 44100 " + Quoted(Beside(path, "-44100Hz")));
    }
    // Kept in 32 bits, because many channels can need more than a 16-bit block align can say; such
    // a file then fails the comparison instead of wrapping to a match. Two channels of 24 bits
    // give 6 bytes.
    const std::uint32_t frameBytes = channels * (bits / 8u);
    if (blockAlign != frameBytes) {
        return Fail(error, "inconsistent fmt chunk: block align " + std::to_string(blockAlign) +
                               " for " + std::to_string(channels) + " x " + std::to_string(bits) +
                               " bits (expected " + std::to_string(frameBytes) + ")" + DamagedHint);
    }
    // Worked out in 64 bits: 192000 Hz with frames of 65535 bytes is over 12 thousand million,
    // more than 32 bits hold. For 44100 Hz and 4-byte frames it is 176400.
    const std::uint64_t expectedRate = std::uint64_t{sampleRate} * frameBytes;
    if (byteRate != expectedRate) {
        warnings.push_back("byte rate " + std::to_string(byteRate) + " disagrees with " +
                           std::to_string(sampleRate) + " Hz x " + std::to_string(frameBytes) +
                           "-byte frames (" + std::to_string(expectedRate) + "); playing at " +
                           std::to_string(sampleRate) + " Hz");
    }
    format.channels = channels;
    format.sampleRate = static_cast<int>(sampleRate);
    format.bits = bits;
    format.blockAlign = blockAlign;
    return true;
}

// The 12-byte file header: "RIFF" and "WAVE", or one of the look-alikes that are not played.
bool CheckFileHeader(const std::uint8_t* header, const std::string& path, std::string& error) {
    // These ids are tested before the general check, which would otherwise call such files no WAV
    // at all.
    if (IsId(header, "RF64") || IsId(header, "BW64")) {
        return Fail(error, Unplayable(std::string(reinterpret_cast<const char*>(header), 4) +
                                          " (a WAV for files over 4 GB)",
                                      path));
    }
    if (IsId(header, "RIFX")) {
        return Fail(error, Unplayable("RIFX (a big-endian WAV)", path));
    }
    if (!IsId(header, "RIFF") || !IsId(header + 8, "WAVE")) {
        return Fail(error, "not a WAV file (no RIFF/WAVE header); " + NotWav(path));
    }
    return true;
}

// A file that is no WAV, or too short for one: what its first bytes say it is, and how to make
// a WAV of it; empty when they say nothing.
std::string OtherFormat(ByteSource& bytes, const std::string& path) {
    std::uint8_t head[SignatureBytes];
    // The count actually read goes along, so a file shorter than the buffer is judged by the bytes
    // it has.
    const std::size_t size = bytes.ReadAt(0, head, sizeof head);
    const SoundFormat* format = OtherSoundFormat(head, size);
    if (format == nullptr) {
        return {};
    }
    return std::string(format->name) + ", not WAV; convert it with: " + Ffmpeg(path);
}

} // namespace

std::unique_ptr<WavReader> WavReader::Open(std::unique_ptr<ByteSource> bytes,
                                           const std::string& path,
                                           std::vector<std::string>& warnings, std::string& error) {
    std::vector<std::string> found; // handed out only with a reader
    const std::uint64_t size = bytes->Size();
    std::uint8_t header[RiffHeaderSize];
    // The size says these bytes exist, so a short read here is a failing read, not a short file. A
    // file under 12 bytes skips the read, and the next condition then stops before it looks at the
    // unset header.
    if (size >= RiffHeaderSize && bytes->ReadAt(0, header, sizeof header) != sizeof header) {
        error = CannotReadText;
        return nullptr;
    }
    if (size < RiffHeaderSize || !CheckFileHeader(header, path, error)) {
        // Only a file that is no WAV is read further, for what else it is.
        const std::string other = OtherFormat(*bytes, path);
        // A recognized format replaces the message from CheckFileHeader, otherwise that message
        // stands. Files under 12 bytes never went through that check, so the branches below set
        // theirs.
        if (!other.empty()) {
            error = other;
        } else if (size == 0) {
            error = std::string("an empty file (0 bytes)") + NoAudioHint;
        } else if (size < RiffHeaderSize) {
            error =
                "too short for a RIFF header (" + std::to_string(size) + " bytes); " + NotWav(path);
        }
        return nullptr;
    }
    const std::uint32_t riffSize = Le32(header + 4);
    // The RIFF size leaves out the id and the size field itself, hence the 8 bytes. A size of 1036
    // ends at byte 1044. The sum is taken in 64 bits so that 0xFFFFFFFF does not wrap.
    const std::uint64_t riffEnd = std::uint64_t{riffSize} + ChunkHeaderSize;

    bool haveFormat = false;
    WavFormat format;
    std::uint64_t pos = RiffHeaderSize;
    // Walks the chunks up to the data chunk, bounded by the file (not by the RIFF size, which
    // may be a placeholder); each step reads a header and moves on by at least its 8 bytes.
    while (pos < size) {
        std::uint8_t chunk[ChunkHeaderSize];
        // `pos` is below `size` here, so the subtraction cannot wrap; the check also keeps
        // `remaining` below from going under 0.
        if (size - pos < ChunkHeaderSize) {
            error = "truncated chunk header at byte " + std::to_string(pos) + DamagedHint;
            return nullptr;
        }
        if (bytes->ReadAt(pos, chunk, sizeof chunk) != sizeof chunk) {
            error = CannotReadText;
            return nullptr;
        }
        const std::uint32_t chunkSize = Le32(chunk + 4);
        const std::uint64_t body = pos + ChunkHeaderSize;
        const std::uint64_t remaining = size - body;
        if (IsId(chunk, "data")) {
            // The block align is needed to recognize placeholder sizes and to count frames, so the
            // format must be known by now.
            if (!haveFormat) {
                error = std::string("inconsistent: data chunk before the fmt chunk") + DamagedHint;
                return nullptr;
            }
            const bool streaming = IsStreamingSize(chunkSize, format.blockAlign);
            // A placeholder is often larger than the file too, so it is ruled out before the size
            // is taken as a sign of a cut file.
            const bool cut = !streaming && chunkSize > remaining;
            std::uint64_t end = body + chunkSize;
            if (streaming) {
                // A RIFF size counts where a writer filled it in, not where it is a placeholder
                // too: unknown, or ending where the placeholder data would (sox's, over 2 GB).
                const bool riffKnown = riffSize != UnknownSize && riffEnd > body &&
                                       riffEnd != end + (chunkSize & 1u) && riffEnd <= size;
                // With a data size of 0, a body at byte 44 and a RIFF size of 1036, the sound ends
                // at byte 1044 if the file reaches that far, and what follows is not played. With
                // a RIFF size of 36 the end would be 44, not past the body, so the file's own end
                // is used.
                end = riffKnown ? riffEnd : size;
            } else if (cut) {
                end = size;
            }
            // The division drops a partial last frame: 1003 bytes of 4-byte frames give 250 frames
            // and leave 3 bytes unplayed.
            const std::uint64_t frames = (end - body) / format.blockAlign;
            if (frames == 0) {
                error = std::string(cut ? "no audio: the file is cut off before its first "
                                          "whole frame"
                                    : end == body ? "no audio: the data chunk is empty"
                                                  : "no audio: the data chunk holds less than one "
                                                    "frame") +
                        NoAudioHint;
                return nullptr;
            }
            if (cut) {
                found.push_back("cut off: the data chunk announces " + std::to_string(chunkSize) +
                                " bytes, the file holds " + std::to_string(remaining) +
                                "; playing those");
            }
            // Appended, so lines the caller already had are kept.
            warnings.insert(warnings.end(), found.begin(), found.end());
            // The constructor is private, which std::make_unique could not call.
            return std::unique_ptr<WavReader>(
                new WavReader(std::move(bytes), format, body, frames));
        }
        // Only the data chunk may run past the end of the file; any other one that does leaves no
        // place to look for the next header.
        if (chunkSize > remaining) {
            error = "truncated: chunk " + ChunkName(chunk) + " announces " +
                    std::to_string(chunkSize) + " bytes, " + std::to_string(remaining) + " remain" +
                    DamagedHint;
            return nullptr;
        }
        if (IsId(chunk, "fmt ")) {
            if (haveFormat) {
                error = std::string("inconsistent: a second fmt chunk") + DamagedHint;
                return nullptr;
            }
            std::uint8_t fmt[ExtensibleFormatSize] = {};
            // A longer fmt body is read only up to its first 40 bytes, while the step to the next
            // chunk still uses its full size. A shorter one leaves zeros behind it, and
            // ParseFormat gets the real size to tell the two apart.
            const std::size_t want = chunkSize < sizeof fmt ? chunkSize : sizeof fmt;
            if (bytes->ReadAt(body, fmt, want) != want) {
                error = CannotReadText;
                return nullptr;
            }
            // A warning goes to `found`, not to the caller, since a later chunk may still make the
            // file fail.
            if (!ParseFormat(fmt, chunkSize, path, format, found, error)) {
                return nullptr;
            }
            haveFormat = true;
        }
        // Odd-sized bodies carry one pad byte.
        pos = body + chunkSize + (chunkSize & 1u);
    }
    // The walk ends when `pos` reaches the file size, or one past it when the last body is odd and
    // its pad byte is absent.
    error = std::string(haveFormat ? "no data chunk" : "no fmt chunk") + DamagedHint;
    return nullptr;
}

WavReader::WavReader(std::unique_ptr<ByteSource> bytes, const WavFormat& format,
                     std::uint64_t dataOffset, std::uint64_t frames)
    : bytes_(std::move(bytes)), format_(format), dataOffset_(dataOffset), frames_(frames) {
    const std::size_t sampleBytes = static_cast<std::size_t>(format.bits / 8);
    // For stereo of 24 bits this is 3. For mono it is 0, so ReadStereo16 decodes the same sample
    // into both outputs without a case of its own.
    secondChannel_ = format.channels > 1 ? sampleBytes : 0;
    if (format.encoding == SampleEncoding::Float) {
        // ParseFormat lets through floats of 4 and 8 bytes only, so the other case is 8.
        decode_ = sampleBytes == 4 ? FromFloat32 : FromFloat64;
    } else {
        switch (sampleBytes) {
        case 1:
            decode_ = FromU8;
            break;
        case 2:
            decode_ = TopSixteen<2>;
            break;
        case 3:
            decode_ = TopSixteen<3>;
            break;
        // Four bytes, the one PCM width ParseFormat accepts that is not listed above.
        default:
            decode_ = TopSixteen<4>;
            break;
        }
    }
}

// Needs `first` below `frames_`, or the subtraction would wrap; ReadFrames sees to that.
void WavReader::Fill(std::uint64_t first) {
    static_assert(BufferBytes > std::numeric_limits<std::uint16_t>::max(),
                  "a whole frame of the largest block align fits");
    // At least 1, as the assertion above guarantees. Frames of 6 bytes give 10922, so 65532 bytes
    // are read and the last 4 of the buffer stay unused.
    const std::uint64_t fit = BufferBytes / format_.blockAlign;
    const std::uint64_t frames = fit < frames_ - first ? fit : frames_ - first;
    const std::size_t want = static_cast<std::size_t>(frames) * format_.blockAlign;
    const std::size_t got = bytes_->ReadAt(dataOffset_ + first * format_.blockAlign, buffer_, want);
    bufferFirst_ = first;
    // Only whole frames count after a short read: 10 bytes of 4-byte frames make 2. A failed read
    // leaves 0, so no frame is taken as buffered and stale bytes are not handed out.
    bufferFrames_ = (got < want ? got : want) / format_.blockAlign;
}

// Suppose 4-byte frames, 16384 to a buffer that starts at frame 0, and a request for 1000 frames
// from 16000. The first round takes the 384 frames left in the buffer, Fill loads from frame
// 16384, and the second round takes the other 616.
template <typename Take>
std::size_t WavReader::ReadFrames(std::uint64_t first, std::size_t count, Take take) {
    if (first >= frames_) {
        return 0;
    }
    // Compared by subtraction, because `first + count` could overflow for a huge count.
    if (count > frames_ - first) {
        count = static_cast<std::size_t>(frames_ - first);
    }
    std::size_t done = 0;
    while (done < count) {
        const std::uint64_t frame = first + done;
        // A new reader holds 0 frames, so this is true on the first read. Reads that follow one
        // another reuse what is buffered; a jump in either direction loads again from the wanted
        // frame.
        if (frame < bufferFirst_ || frame >= bufferFirst_ + bufferFrames_) {
            Fill(frame);
            if (bufferFrames_ == 0) {
                break; // the bytes could not be read: the rest is silence to the caller
            }
        }
        const std::size_t inBuffer = static_cast<std::size_t>(bufferFirst_ + bufferFrames_ - frame);
        const std::size_t n = count - done < inBuffer ? count - done : inBuffer;
        const std::uint8_t* p = buffer_ + (frame - bufferFirst_) * format_.blockAlign;
        for (std::size_t i = 0; i < n; ++i, p += format_.blockAlign) {
            // The index counts from the start of the request, not of the buffer, so output goes on
            // in place after a refill.
            take(p, done + i);
        }
        done += n;
    }
    // Less than asked for at the end of the sound or after a failed read; the rest of the caller's
    // buffer is not written.
    return done;
}

// `out` needs room for 2 * count samples. Channels past the second are skipped, not mixed in.
std::size_t WavReader::ReadStereo16(std::uint64_t first, std::size_t count, std::int16_t* out) {
    return ReadFrames(first, count, [this, out](const std::uint8_t* p, std::size_t i) {
        out[2 * i] = decode_(p);
        out[2 * i + 1] = decode_(p + secondChannel_);
    });
}

std::size_t WavReader::Read16(std::uint64_t first, std::size_t count, std::int16_t* out) {
    const std::size_t channels = static_cast<std::size_t>(format_.channels);
    // Exact, since ParseFormat refuses a block align other than channels times sample bytes.
    const std::size_t sampleBytes = format_.blockAlign / channels;
    return ReadFrames(first, count, [&](const std::uint8_t* p, std::size_t i) {
        for (std::size_t c = 0; c < channels; ++c) {
            // `out` needs room for channels * count samples, interleaved as in the file: with 6
            // channels, channel 2 of frame 10 lands at index 62.
            out[channels * i + c] = decode_(p + c * sampleBytes);
        }
    });
}

std::string WavReader::Description() const {
    const std::string channels = format_.channels == 1 ? "mono"
                                 : format_.channels == 2
                                     ? "stereo"
                                     : std::to_string(format_.channels) + " channels";
    return std::to_string(format_.sampleRate) + " Hz, " + channels + ", " +
           std::to_string(format_.bits) + "-bit " +
           (format_.encoding == SampleEncoding::Float ? "float" : "PCM");
}
