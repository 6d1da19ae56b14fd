// vishost run as a child process while the test, in its own process, reads the region the
// plug-in publishes: what the tests of the tools and of the sound files share.
#pragma once

#include "child_process.h"
#include "plugin_harness.h"

#include <cstddef>
#include <string>
#include <vector>

constexpr DWORD RunTimeoutMs = 15000; // a run of a second or less; Wine may be slow to start
constexpr DWORD RegionWaitMs = 10000; // vishost's start under Wine until Init
constexpr int HalfScale = 128;

// A file beside the test program (the tools, the DLL).
std::wstring Bin(const std::wstring& file);
// The plug-in the tests load, by its wide path.
std::wstring Plugin();
ChildProcess Start(const std::vector<std::wstring>& args);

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
