// The spectrum a player hands to a visualization plug-in, computed as Winamp 5.x computes it.
// Portable: no platform header.
#pragma once

#include "UTypes.h"

#include <cstddef>
#include <cstdint>

// Winamp 5.x transforms the first 512 samples of each block.
constexpr std::size_t SpectrumFftSize = 512;

// The DC filter's memory for one channel: the last input and output, carried across frames.
struct DcFilterState {
    double x1 = 0.0;
    double y1 = 0.0;
};

// One channel: takes `count` samples (up to SpectrumFftSize; missing ones are silence) at
// samples[0], samples[stride], ... and writes the SpectrumWidth entries:
//   - the most significant byte of each sample (-128..127),
//   - the DC filter y = x - x1 + 0.99 * y1,
//   - a Hann window and a SpectrumFftSize-point FFT; m_k = |X_k| / 16, held at 255,
//   - entry 2k = (m_k + m_(k-1)) / 2 with m_(-1) taken as m_0, entry 2k+1 = m_k, k = 0..255,
//   - entries 512..575: entry 511 halved, then halved again, and so on.
void ComputeSpectrum(const std::int16_t* samples, std::size_t count, std::size_t stride,
                     DcFilterState& dc, std::uint8_t (&entries)[SpectrumWidth]);

// Both channels of a frame from interleaved audio of `channels` (1 or 2) channels, starting at
// frame `position` of `frames`; mono feeds both channels. Past the end counts as silence.
class SpectrumAnalyzer {
public:
    void Frame(const std::int16_t* interleaved, std::size_t frames, int channels,
               std::size_t position, SpectrumFrame& out);

private:
    DcFilterState dc_[SpectrumChannels];
};
