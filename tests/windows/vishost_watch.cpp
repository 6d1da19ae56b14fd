/*
 * Helpers that synthesize test tones, start child processes and check what they produce. A tone is
 * built in memory as a WAV image. WatchWhilePlaying polls a started process until its shared
 * region opens, then samples the band levels until it exits, filling the caller's Watched with the
 * strongest snapshot, the final levels and the figures gathered by Observer. The two Expect
 * functions then judge a set of levels and the captured output.
 */
#include "vishost_watch.h"
#include "owned_handle.h"

#include "clock.h"
#include "program_folder.h"
#include "text.h"
#include "wav_test_support.h"

#include <psapi.h>

#include <cmath>
#include <cstring>
#include <filesystem>

std::wstring Bin(const std::wstring& file) {
    return ThisProgramFolder() + file;
}

std::wstring Plugin() {
    return WideFromUtf8(PluginPath());
}

std::wstring SoundFilePath(const char* file) {
    // The relative part is joined to the program's folder, so the result doesn't depend on the
    // working directory. Normalizing is purely textual and doesn't check that the file exists.
    const std::filesystem::path folder =
        std::filesystem::path(ThisProgramFolder()) / WideFromUtf8(SOUND_FILES_FROM_BIN);
    return (folder / WideFromUtf8(file)).lexically_normal().wstring();
}

ChildProcess Start(const std::vector<std::wstring>& args) {
    return ChildProcess(CommandLine(args));
}

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr int ToneRate = 44100;
constexpr double ToneSeconds = 0.5;
constexpr double ToneAmplitude = 8192.0; // -12 dBFS

} // namespace

std::vector<std::uint8_t> ToneWavAt(double hz, std::size_t frames) {
    wavtest::Bytes data;
    for (std::size_t n = 0; n < frames; ++n) {
        // Negative samples wrap to two's complement in the cast below, so -1 is stored as 0xFFFF,
        // as 16-bit PCM expects.
        const long sample = std::lround(ToneAmplitude * std::sin(2.0 * Pi * hz * n / ToneRate));
        wavtest::Put16(data, static_cast<std::uint16_t>(sample));
    }
    return wavtest::Riff({wavtest::Chunk("fmt ", wavtest::FmtBody({1, 1, ToneRate, 16})),
                          wavtest::Chunk("data", data)});
}

std::vector<std::uint8_t> ToneWav(std::size_t fftBin) {
    // Converting to double before dividing keeps the fraction: bin 10 gives 861.328 Hz, exactly 10
    // cycles in 512 samples. The length comes to 22050 frames.
    return ToneWavAt(fftBin * static_cast<double>(ToneRate) / 512,
                     static_cast<std::size_t>(ToneSeconds * ToneRate));
}

namespace {

// What WatchWhilePlaying notes besides the region: the time of vishost's first "Init returned 0",
// its peak working set.
class Observer {
public:
    Observer(ChildProcess& vishost, Watched& w)
        : vishost_(vishost), w_(w), startMs_(ClockMs()),
          process_(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, vishost.id())) {}

    void Look() {
        // A negative initMs means not seen yet, so later looks keep the first time. The newline in
        // the search avoids matching a line still being written.
        if (w_.initMs < 0 && vishost_.Output().find("Init returned 0\n") != std::string::npos) {
            w_.initMs = ClockMs() - startMs_;
        }
        // Read only while it runs: an ended process has no counters left to report.
        PROCESS_MEMORY_COUNTERS counters = {};
        counters.cb = sizeof counters;
        if (process_ && vishost_.Running() &&
            GetProcessMemoryInfo(process_.get(), &counters, sizeof counters) &&
            counters.PeakWorkingSetSize != 0) {
            // Windows only ever raises this peak, so overwriting it with the latest reading keeps
            // the largest.
            w_.peakWorkingSet = counters.PeakWorkingSetSize;
        }
    }

private:
    ChildProcess& vishost_;
    Watched& w_;
    double startMs_;
    OwnedHandle process_; // none where it cannot be opened: no figure then
};

} // namespace

// A failed ASSERT returns from this function only, leaving the caller running with w partly
// filled.
void WatchWhilePlaying(ChildProcess& vishost, std::size_t band, Watched& w) {
    ASSERT_TRUE(vishost.started()) << vishost.startError();
    Observer observer(vishost, w);
    RegionHandle region;
    // Unsigned subtraction keeps the elapsed time right even when the tick count wraps to zero.
    for (DWORD start = GetTickCount();
         !region.valid() && vishost.Running() && GetTickCount() - start < RegionWaitMs;) {
        observer.Look();
        region = RegionHandle::Open();
        Sleep(1);
    }
    ASSERT_TRUE(region.valid()) << "no region while vishost ran ("
                                << (vishost.Running() ? "it still runs" : "it has ended") << "):\n"
                                << vishost.Output();
    const std::uint8_t* bands = region.data() + BandAreaOffset;
    for (DWORD start = GetTickCount();
         vishost.Running() && GetTickCount() - start < RunTimeoutMs;) {
        observer.Look();
        if (bands[band] > w.best[band]) {
            // All bands are copied when the watched one reaches a new high, so best shows the
            // neighbours around that moment, not their separate maxima.
            std::memcpy(w.best, bands, BandCount);
        }
        Sleep(2);
    }
    // Catches output written between the loop's last look and the exit.
    observer.Look();
    ASSERT_EQ(vishost.Wait(RunTimeoutMs), 0) << vishost.Output();
    // The test's handle keeps the region to read after vishost has ended.
    std::memcpy(w.after, bands, BandCount);
}

void ExpectOnlyBandLit(const BandLevels& levels, std::size_t band) {
    EXPECT_GE(levels[band], HalfScale);
    for (std::size_t b = 0; b < BandCount; ++b) {
        if (b != band) {
            // Strictly less: a neighbour that ties with the expected band fails too.
            EXPECT_LT(levels[b], levels[band]) << "band " << b;
        }
    }
}

void ExpectAWholeRun(const std::string& out) {
    EXPECT_NE(out.find("Header: version 0x101, \"Quorvantis vis-plugin for WinAmp2\""),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Init returned 0"), std::string::npos) << out;
    EXPECT_NE(out.find("Frames rendered: "), std::string::npos) << out;
    EXPECT_NE(out.find("Mean cost of one Render"), std::string::npos) << out;
    EXPECT_NE(out.find("Unloaded"), std::string::npos) << out;
}
