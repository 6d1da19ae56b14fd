// The frequency each band is labelled with in the tools: its centre entry as Winamp 5.x's
// spectrum places it, at CD audio's rate. Portable: no platform header.
#pragma once

#include "band_reduction.h"
#include "spectrum.h"

#include <cstddef>

// In whole hertz, rounded: 0 Hz for band 0 (its centre is FFT bin 0 again), 18,475 Hz for band 19.
inline int BandCentreHz(std::size_t band) {
    return static_cast<int>(EntryHz(SpectrumKind::Winamp5, BandCentreBins[band], CdSampleRate) +
                            0.5);
}
