// The plug-in with the straightforward loop as its reduction: wa2Vis2Unit.cpp built without
// the SSE2 path calls ReduceSpectrumScalar, which here is the loop. render_bench compares the
// DLL with it as a player calls both.
#include "band_reduction.h"
#include "straightforward_reduction.h"

void ReduceSpectrumScalar(const SpectrumFrame& frame, BandLevels& dest) {
    StraightforwardReduceSpectrum(frame, dest);
}
