// vishost run as a child process while the test, in its own process, reads the region the
// plug-in publishes: what the tests of the tools and of the sound files share.
#pragma once

#include "child_process.h"
#include "plugin_harness.h"
#include "test_files.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Under Wine a start may take long on a machine busy with the other tests' starts (more than 10 s
// was seen on a fresh clone, the Windows tests starting side by side with the native ones).
constexpr DWORD RunTimeoutMs = 30000; // a run of a second or less, its start included
constexpr DWORD RegionWaitMs = 30000; // vishost's start until Init
constexpr int HalfScale = 128;

// A file beside the test program (the tools, the DLL).
std::wstring Bin(const std::wstring& file);
// The plug-in the tests load, by its wide path.
std::wstring Plugin();
// A file of the sound files that tests/support/make_sound_files.py makes, by its UTF-8 name, as
// a wide path: the tools made the files under their UTF-8 names, which Wine gives back as these.
std::wstring SoundFilePath(const char* file);
ChildProcess Start(const std::vector<std::wstring>& args);

// A 16-bit mono PCM file at 44.1 kHz (the 44-byte canonical header, then the samples) of a pure
// tone at `hz`, `frames` samples long, at -12 dBFS: Winamp's spectrum holds its bins at 255.
std::vector<std::uint8_t> ToneWavAt(double hz, std::size_t frames);
// Half a second of a pure tone at the frequency of FFT bin `fftBin` of Winamp's 512-point
// transform: it lands on entries 2k-1..2k+2, so on the band whose window holds them.
std::vector<std::uint8_t> ToneWav(std::size_t fftBin);

// What the test saw while vishost played: the reading in which `band` was highest, the levels
// left after the end, how long vishost took from its start to "Init returned 0" (-1 if it never
// said so), and its peak working set as last read while it ran (0 if it could not be read;
// under Wine it is the Linux process's VmHWM, Wine's own share included).
struct Watched {
    BandLevels best = {};
    BandLevels after = {};
    double initMs = -1.0;
    std::size_t peakWorkingSet = 0;
};

// Watches the region until vishost, started just before, has ended; it must end with exit
// code 0.
void WatchWhilePlaying(ChildProcess& vishost, std::size_t band, Watched& w);

// `band` at half scale or more, every other band below it.
void ExpectOnlyBandLit(const BandLevels& levels, std::size_t band);

// vishost's log of a whole run: the header, Init returning 0, the summary, the unload.
void ExpectAWholeRun(const std::string& out);
