// The reduction as first written, one band per loop turn: the baseline the benchmarks compare
// the DLL's two paths (band_reduction.h) against.
#pragma once

#include "UTypes.h"

void StraightforwardReduceSpectrum(const SpectrumFrame& frame, BandLevels& dest);
