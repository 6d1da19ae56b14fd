// The spectrum a player hands to a visualization plug-in, computed as two kinds of player
// compute it: Winamp 5.x, and the open-source test host that runs plug-ins under Wine (its
// "decoder" calls Render once per decoded block). Portable: no platform header.
//
// Both take their samples as interleaved stereo pairs (channel 0, channel 1), as
// AudioSource::ReadStereo16 delivers them, and write both channels straight into the frame they
// are given (the module record's spectrum data).
#pragma once

#include "UTypes.h"

#include <cstddef>
#include <cstdint>

// CD audio's rate: what players mostly play, and the rate at which the bands are labelled with
// frequencies where no sound says otherwise.
constexpr int CdSampleRate = 44100;

enum class SpectrumKind {
    Winamp5, // 512-point FFT of the samples' high bytes, two entries per bin
    Decoder, // 1152-point FFT of the full samples, one entry per bin
};

// Winamp 5.x's spectrum, one frame per call. Each call stands alone, as the player computes
// each decoded block afresh: nothing is kept from one call to the next. For each channel:
//   - the first FftSize samples (missing ones are silence), most significant byte only
//     (-128..127),
//   - the DC filter y = x - x1 + 0.99 * y1 with x1 and y1 at 0 at the block's start, so that a
//     constant offset leaves its step in the low entries of every frame,
//   - a periodic Hann window and an unscaled FftSize-point FFT; m_k = |X_k| / 16, held at 255,
//   - entry 2k = round((m_k + m_(k-1)) / 2) with m_(-1) = 0, entry 2k+1 = round(m_k),
//     k = 0..255, rounded to nearest (halves up),
//   - entries 512..575: entry 511 halved, then halved again, and so on.
// A sine of amplitude A at a bin gives |X| = (A / 256) * FftSize / 4, so m = A / 32: 255 from
// about -12 dBFS up; a constant offset of 8192 gives entries 0..7 as 30 59 47 35 22 9 6 3.
class Winamp5Spectrum {
public:
    static constexpr std::size_t FftSize = 512; // samples it reads of each block

    // `pairs`: `available` interleaved stereo pairs (may be null when `available` is 0).
    static void Frame(const std::int16_t* pairs, std::size_t available, SpectrumFrame& out);
};

// The decoder's spectrum: one frame per decoded block of BlockFrames samples. For each channel:
//   - the previous block's and this block's samples (FftSize, the previous first; before the
//     first block, and where a block is short, silence), full 16-bit values,
//   - a Hann window and a FftSize-point FFT (FftSize = 2^7 * 9: radix-2 and a 9-point DFT),
//   - entry i = |X_(i+1)| * 5 * 255 / (288 * 32767), held at 255, for i = 0..575.
// A sine of amplitude A at a bin gives |X| = A * FftSize / 4, so entry A * 1275 / 32767:
// 255 from about -14 dBFS up.
class DecoderSpectrum {
public:
    static constexpr std::size_t BlockFrames = SpectrumWidth; // 576: one decoded block
    static constexpr std::size_t FftSize = 2 * BlockFrames;   // 1152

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
//            entry 511 just below half the rate.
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
