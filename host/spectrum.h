// The spectrum a player hands to a visualization plug-in, computed as two kinds of player
// compute it: Winamp 5.x, and the open-source test host that runs plug-ins under Wine (its
// "decoder" calls Render once per decoded block). Portable: no platform header.
//
// Each writes straight into the frame it is given (the module record's spectrum data).
#pragma once

#include "UTypes.h"

#include <cstddef>
#include <cstdint>

// CD audio's rate: what players mostly play, and the rate at which the bands are labelled with
// frequencies where no sound says otherwise.
constexpr int CdSampleRate = 44100;

// One decoded block, as Winamp 5.x's input plug-ins hand it to the player's visualization.
constexpr std::size_t PlayerBlockFrames = SpectrumWidth; // 576 samples a channel

enum class SpectrumKind {
    Winamp5, // 512-point FFT of the samples' high bytes, two entries per bin
    Decoder, // 1152-point FFT of the full samples, one entry per bin
};

// A whole decoded block: PlayerBlockFrames frames of `channels` 16-bit samples each,
// interleaved, as AudioSource::Read16 gives them (an 8-bit source's byte b as (b - 128) * 256).
struct PlayerBlock {
    const std::int16_t* samples;
    int channels;  // 1 or more
    bool eightBit; // the source stores 8-bit samples: the player takes its 8-bit routine
};

// Winamp 5.x's spectrum, one frame per block. Each call stands alone, as the player computes
// each decoded block afresh: nothing is kept from one call to the next.
//
// What is transformed, FftSize values:
//   - the first FftSize samples, their most significant byte only (-128..127; the top byte of
//     any wider sample),
//   - 16-bit routine: each channel through the DC filter y = x - x1 + 0.99 * y1 with x1 and y1
//     at 0 at the block's start (a constant offset leaves its step in the low entries of every
//     frame); for spectrumNch = 1 one mono mix: the channels' bytes summed, then the filter,
//     then divided by the channel count,
//   - 8-bit routine: no DC filter, and in stereo channel 0's bytes for both channels (the
//     player's own fault, kept); it has no mono mix (see spectrum.cpp),
// and then, per channel:
//   - the symmetric Hann window and an unscaled FftSize-point real FFT, whose output is packed:
//     its first pair holds the real parts at 0 Hz and at half the rate, and is read as one
//     complex value, so m_0 = sqrt(R_0^2 + R_Nyquist^2) / 16; m_k = |X_k| / 16 for k = 1..255;
//     each held at 255,
//   - entry 2k = round((m_k + m_(k-1)) / 2) with m_(-1) = 0, entry 2k+1 = round(m_k),
//   - entries 512..575: the unrounded m_255 halved again and again, each rounded (a held 255
//     gives 128 64 32 16 8 4 2 1 0 ...),
// rounded to nearest, ties to even (the x87 default).
// A sine of amplitude A at a bin gives |X| = (A / 256) * FftSize / 4, so m = A / 32: 255 from
// about -12 dBFS up; a constant offset of 8192 gives entries 0..7 as 30 59 47 36 22 9 6 3; a
// -6 dBFS tone just below half the rate, 128 255 128 in entries 0..2.
class Winamp5Spectrum {
public:
    static constexpr std::size_t FftSize = 512; // samples it reads of each block

    // Fills the channels the module asks for: none for spectrumNch <= 0, channel 0 (the mono
    // mix) for 1, both for 2 or more; a mono source's channel 0 is copied to channel 1. The
    // channels not asked for are left as they were.
    static void Frame(const PlayerBlock& block, int spectrumNch, SpectrumFrame& out);
    // Both channels, each of its own (as Frame with spectrumNch 2), from interleaved stereo
    // pairs: the hosts that fill every channel whatever the module asks. `available` pairs
    // (may be null when 0); missing samples are silence.
    static void StereoFrame(const std::int16_t* pairs, std::size_t available, SpectrumFrame& out);
    // The waveform the player hands over with it: each channel's most significant bytes, as
    // signed bytes, channels asked for as in Frame (waveformNch), a mono source's copied.
    static void Waveform(const PlayerBlock& block, int waveformNch, SpectrumFrame& out);
};

// The decoder's spectrum: one frame per decoded block of BlockFrames samples. For each channel:
//   - the previous block's and this block's samples (FftSize, the previous first; before the
//     first block, and where a block is short, silence), full 16-bit values,
//   - a periodic Hann window and a FftSize-point FFT (FftSize = 2^7 * 9: radix-2 and a 9-point
//     DFT),
//   - entry i = |X_(i+1)| * 5 * 255 / (288 * 32767), held at 255, for i = 0..575.
// A sine of amplitude A at a bin gives |X| = A * FftSize / 4, so entry A * 1275 / 32767:
// 255 from about -14 dBFS up.
class DecoderSpectrum {
public:
    static constexpr std::size_t BlockFrames = PlayerBlockFrames; // 576: one decoded block
    static constexpr std::size_t FftSize = 2 * BlockFrames;       // 1152

    // The next block: `available` interleaved stereo pairs (at most BlockFrames are taken).
    void Frame(const std::int16_t* pairs, std::size_t available, SpectrumFrame& out);

private:
    double previous_[SpectrumChannels][BlockFrames] = {};
};

// The frequency that spectrum entry `entry` stands for at `sampleRate` frames a second: that
// of a sine which peaks there.
//   Winamp5: entry 2k+1 is FFT bin k (k * rate / 512 Hz) and entry 2k the mean of bins k-1 and
//            k, so entry e >= 1 stands for (e - 1) * rate / 1024 and entry 0 (half of bin 0,
//            with nothing below it) for 0 Hz: about 43 Hz a step at 44.1 kHz (half a bin),
//            entry 511 just below half the rate. (Entries 0 to 2 also show what lies near half
//            the rate, packed into bin 0.)
//   Decoder: entry i is FFT bin i+1, (i + 1) * rate / 1152 (about 38.3 Hz an entry).
constexpr double EntryHz(SpectrumKind kind, std::size_t entry, double sampleRate) {
    if (kind == SpectrumKind::Decoder) {
        return static_cast<double>(entry + 1) * sampleRate / DecoderSpectrum::FftSize;
    }
    // Half a bin a step: two entries per bin of Winamp5Spectrum::FftSize.
    return entry == 0
               ? 0.0
               : static_cast<double>(entry - 1) * sampleRate / (2 * Winamp5Spectrum::FftSize);
}
