// The host emulator's built-in signal: something for every band without an audio file.
// Portable: no platform header.
#pragma once

#include "wav_reader.h"

constexpr int TestSignalRate = 44100; // the rate the band table is laid out for
constexpr double TestSignalSeconds = 10.0;

// Stereo, 16-bit: a logarithmic sweep from 40 Hz to 20 kHz over the whole length (so each of the
// twenty bands, 43 Hz to 18.5 kHz, has its moment), over a kick-drum pulse twice a second, a
// four-note bass line and a hi-hat of noise on every sixteenth note. Deterministic: the same every
// run.
WavAudio MakeTestSignal(double seconds = TestSignalSeconds);
