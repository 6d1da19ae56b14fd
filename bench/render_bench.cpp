// One Render through the real DLL, side by side with what it is compared against: a copy of the
// 1152-byte spectrum frame (the whole per-frame work of the simplest plug-ins), the
// straightforward loop, and ReduceSpectrum linked in. Run under Wine (or Windows):
//
//   render_bench.exe [--rounds N] [--calls N] [PLUGIN.dll]
//
// The machines are shared, so each kind runs in many short bursts, interleaved with the other
// kinds, on one CPU, and the fastest burst of each is its figure: a neighbour's load can only
// make a burst slower. Prints the figures and the ratio Render / frame copy; fails only when
// the DLL cannot be driven at all.
#include "band_reduction.h"
#include "straightforward_reduction.h"
#include "wa2Vis2Unit.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::size_t FrameBytes = sizeof(SpectrumFrame);
static_assert(FrameBytes == 1152);

// Keeps the compiler from dropping or merging work whose result nothing reads.
inline void Clobber() {
    asm volatile("" ::: "memory");
}

// The time-stamp counter: constant-rate on the CPUs this runs on, and fine enough for bursts of
// a few microseconds, where QueryPerformanceCounter's 100 ns steps would not be.
inline std::uint64_t Ticks() {
    std::uint32_t lo, hi;
    asm volatile("rdtsc" : "=a"(lo), "=d"(hi));
    return (static_cast<std::uint64_t>(hi) << 32) | lo;
}

double NowNs() {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now.QuadPart) * 1e9 / static_cast<double>(frequency.QuadPart);
}

// The C runtime's memcpy, called through a pointer the compiler cannot see through, so it is
// neither inlined nor dropped: the copy a simple plug-in's Render makes.
void* (*volatile RuntimeMemcpy)(void*, const void*, std::size_t) = std::memcpy;

// The same copy as a compiler inlines it for a fixed size: rep movsd.
inline void RepMovsd(void* dest, const void* src) {
    void* d = dest;
    const void* s = src;
    std::size_t n = FrameBytes / 4;
    asm volatile("rep movsl" : "+D"(d), "+S"(s), "+c"(n) : : "memory");
}

struct Kind {
    const char* name;
    void (*run)(int calls);
    double bestNs = 0;
    std::vector<double> all;
};

alignas(64) SpectrumFrame Source;
alignas(64) std::uint8_t CopyDest[FrameBytes];
alignas(64) BandLevels Levels;
winampVisModule* Module = nullptr;

void RunRuntimeCopy(int calls) {
    for (int i = 0; i < calls; ++i) {
        RuntimeMemcpy(CopyDest, Source, FrameBytes);
        Clobber();
    }
}

void RunRepMovsd(int calls) {
    for (int i = 0; i < calls; ++i) {
        RepMovsd(CopyDest, Source);
        Clobber();
    }
}

void RunStraightforward(int calls) {
    for (int i = 0; i < calls; ++i) {
        StraightforwardReduceSpectrum(Source, Levels);
        Clobber();
    }
}

void RunLinked(int calls) {
    for (int i = 0; i < calls; ++i) {
        ReduceSpectrum(Source, Levels);
        Clobber();
    }
}

void RunRender(int calls) {
    winampVisModule* const m = Module;
    for (int i = 0; i < calls; ++i) {
        m->Render(m);
        Clobber();
    }
}

std::string BesideThisProgram(const char* file) {
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string dir(path, n);
    const auto slash = dir.find_last_of("\\/");
    dir.resize(slash == std::string::npos ? 0 : slash + 1);
    return dir + file;
}

// Pins this thread to one CPU of those the process may use (taskset's choice under Wine).
void PinToOneCpu() {
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process) {
        DWORD_PTR lowest = process & (~process + 1);
        SetThreadAffinityMask(GetCurrentThread(), lowest);
    }
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
}

constexpr int ColdSamples = 300;
constexpr std::size_t CacheLine = 64;

// clflush is the benchmark's own: the plug-in itself stays free of SSE2.
void FlushRange(const void* start, std::size_t bytes) {
    auto p = reinterpret_cast<std::uintptr_t>(start) & ~(CacheLine - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(start) + bytes;
    for (; p < end; p += CacheLine)
        asm volatile("clflush (%0)" : : "r"(p) : "memory");
}

// A loaded module's whole image: its code, tables and records.
void FlushImage(HMODULE image) {
    if (!image)
        return;
    const auto* base = reinterpret_cast<const std::uint8_t*>(image);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    FlushRange(base, nt->OptionalHeader.SizeOfImage);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    int rounds = 5000, calls = 100;
    std::string dllPath = BesideThisProgram("Quorvantis_vis2.dll");
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--calls") && i + 1 < argc)
            calls = std::max(1, std::atoi(argv[++i]));
        else
            dllPath = argv[i];
    }

    PinToOneCpu();

    HMODULE dll = LoadLibraryA(dllPath.c_str());
    if (!dll) {
        std::fprintf(stderr, "render_bench: cannot load %s (error %lu)\n", dllPath.c_str(),
                     GetLastError());
        return 1;
    }
    const auto getHeader = reinterpret_cast<VisHeaderGetter>(
        reinterpret_cast<void*>(GetProcAddress(dll, VisHeaderExportName)));
    winampVisHeader* const header = getHeader ? getHeader() : nullptr;
    Module = header ? header->getModule(0) : nullptr;
    if (!Module) {
        std::fprintf(stderr, "render_bench: %s has no module 0\n", dllPath.c_str());
        return 1;
    }
    Module->sRate = 44100;
    Module->nCh = 2;
    if (Module->Init(Module) != 0) {
        std::fprintf(stderr, "render_bench: Init failed\n");
        return 1;
    }

    // Random bins, as the native benchmark uses: every band somewhere in its range, many held.
    std::mt19937 rng(1);
    for (auto& channel : Source)
        for (auto& bin : channel)
            bin = static_cast<std::uint8_t>(rng());
    std::memcpy(Module->spectrumData, Source, FrameBytes);

    Kind kinds[] = {
        {"frame copy (C runtime memcpy)", RunRuntimeCopy, 0, {}},
        {"frame copy (rep movsd)", RunRepMovsd, 0, {}},
        {"straightforward loop", RunStraightforward, 0, {}},
        {"ReduceSpectrum (linked in)", RunLinked, 0, {}},
        {"Render through the DLL", RunRender, 0, {}},
    };
    constexpr int KindCount = static_cast<int>(std::size(kinds));

    for (Kind& k : kinds) // warm caches and predictors
        k.run(calls);
    const double startNs = NowNs();
    const std::uint64_t startTicks = Ticks();
    for (int r = 0; r < rounds; ++r) {
        for (int j = 0; j < KindCount; ++j) {
            Kind& k = kinds[(r + j) % KindCount]; // a different kind leads each round
            const std::uint64_t t0 = Ticks();
            k.run(calls);
            const std::uint64_t t1 = Ticks();
            k.all.push_back(static_cast<double>(t1 - t0) / calls); // ticks for now
        }
    }
    // Ticks to nanoseconds over the whole run: long enough for the clock's steps not to count.
    const double nsPerTick = (NowNs() - startNs) / static_cast<double>(Ticks() - startTicks);
    for (Kind& k : kinds) {
        for (double& t : k.all)
            t *= nsPerTick;
        k.bestNs = *std::min_element(k.all.begin(), k.all.end());
    }

    // Cold: each call alone, after everything it could touch has been flushed from the caches.
    const HMODULE images[] = {dll, GetModuleHandleA(nullptr), GetModuleHandleA("msvcrt.dll")};
    Kind* const coldKinds[] = {&kinds[0], &kinds[2], &kinds[4]};
    std::vector<double> cold[std::size(coldKinds)];
    for (int r = 0; r < ColdSamples; ++r) {
        for (std::size_t j = 0; j < std::size(coldKinds); ++j) {
            for (HMODULE image : images)
                FlushImage(image);
            FlushRange(Source, FrameBytes);
            FlushRange(CopyDest, FrameBytes);
            FlushRange(Levels, sizeof Levels);
            FlushRange(Module, sizeof *Module);
            asm volatile("mfence; lfence" ::: "memory");
            const std::uint64_t t0 = Ticks();
            coldKinds[j]->run(1);
            const std::uint64_t t1 = Ticks();
            cold[j].push_back(static_cast<double>(t1 - t0) * nsPerTick);
        }
    }

    Module->Quit(Module);
    FreeLibrary(dll);

    std::printf("Under Wine, one CPU, fastest of %d interleaved bursts of %d calls each:\n", rounds,
                calls);
    for (const Kind& k : kinds)
        std::printf("  %-32s %7.1f ns   (median %7.1f ns)\n", k.name, k.bestNs, Median(k.all));
    const double copy = kinds[0].bestNs, render = kinds[4].bestNs;
    std::printf("  Render / frame copy (C runtime memcpy): %.2f\n", render / copy);
    std::printf("  Render / frame copy (rep movsd):        %.2f\n", render / kinds[1].bestNs);
    std::printf("  straightforward loop / frame copy:      %.2f\n", kinds[2].bestNs / copy);
    std::printf("Cold, each call alone after its code and data were flushed from the caches "
                "(median of %d):\n",
                ColdSamples);
    for (std::size_t j = 0; j < std::size(coldKinds); ++j)
        std::printf("  %-32s %7.0f ns\n", coldKinds[j]->name, Median(cold[j]));
    return 0;
}
