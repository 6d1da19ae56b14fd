// The reduction as first written, one band per loop turn: the baseline the benchmarks compare
// the shipped ReduceSpectrum against.
#pragma once

#include "UTypes.h"

void StraightforwardReduceSpectrum(const SpectrumFrame& frame, BandLevels& dest);
