// Render through the real DLL as a player calls it, beside what it is compared against. Run
// under Wine (or Windows), pinned to one CPU:
//
//   render_bench.exe [--rounds N] [--bursts N] [--calls N]
//
// Cold first, the state a player leaves: a player calls Render once every 25 ms, after
// decoding and drawing, when the plug-in's code and data have left the near caches. So before
// each timed Render the bench streams through EvictDataBytes of other memory (read and
// written, as a decoder's buffers are), runs EvictCodeBytes of other straight-line code,
// writes a fresh frame into the module record, and times that one call with rdtsc between
// fences. Each round does so for every plug-in in turn, a different one first each round: the
// DLL, the DLL built without its SSE2 path, the same plug-in with the straightforward loop as
// its reduction, and a plug-in whose Render does nothing (the cost of being called at all).
// The figures are the median and the 90th percentile of each round's difference to the
// do-nothing plug-in.
//
// Warm next: each plug-in's Render and a copy of the 1152-byte frame (the whole per-frame work
// of the simplest plug-ins) in many short bursts of back-to-back calls, interleaved; the
// fastest burst is the figure, since a neighbour's load can only make a burst slower.
//
// Prints the figures; fails only when a plug-in cannot be driven at all.
#include "clock.h"
#include "plugin_loader.h"
#include "program_folder.h"
#include "text.h"
#include "wa2Vis2Unit.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t FrameBytes = sizeof(SpectrumFrame);
static_assert(FrameBytes == 1152);

// What runs between two Renders of a player, as far as the caches are concerned.
constexpr std::size_t EvictDataBytes = 4 << 20;
constexpr std::size_t EvictCodeBytes = 256 << 10;
constexpr std::size_t CacheLine = 64;

// Keeps the compiler from dropping or merging work whose result nothing reads.
inline void Clobber() {
    asm volatile("" ::: "memory");
}

// The time-stamp counter: constant-rate on the CPUs this runs on, and fine enough for single
// calls, where QueryPerformanceCounter's 100 ns steps would not be. Before a call: every
// earlier load and store done and nothing later started. After it: every instruction of the
// call executed (its stores may still be draining, as they would while the player goes on).
inline std::uint64_t TicksBefore() {
    std::uint32_t lo, hi;
    asm volatile("mfence\n\tlfence\n\trdtsc\n\tlfence" : "=a"(lo), "=d"(hi) : : "memory");
    return (static_cast<std::uint64_t>(hi) << 32) | lo;
}
inline std::uint64_t TicksAfter() {
    std::uint32_t lo, hi;
    asm volatile("lfence\n\trdtsc\n\tlfence" : "=a"(lo), "=d"(hi) : : "memory");
    return (static_cast<std::uint64_t>(hi) << 32) | lo;
}
inline std::uint64_t Ticks() {
    std::uint32_t lo, hi;
    asm volatile("rdtsc" : "=a"(lo), "=d"(hi));
    return (static_cast<std::uint64_t>(hi) << 32) | lo;
}

// The smallest step the counter makes between two reads: some processors and hypervisors
// advance it in steps of several ticks, which bounds what a single call's figure can resolve.
double CounterStepTicks() {
    std::uint64_t step = ~0ull, last = Ticks();
    for (int i = 0; i < 100000; ++i) {
        const std::uint64_t now = Ticks();
        if (now != last)
            step = std::min(step, now - last);
        last = now;
    }
    return static_cast<double>(step);
}

std::string ProcessorName() {
    std::uint32_t words[12] = {};
    for (std::uint32_t leaf = 0; leaf < 3; ++leaf)
        asm volatile("cpuid"
                     : "=a"(words[4 * leaf]), "=b"(words[4 * leaf + 1]), "=c"(words[4 * leaf + 2]),
                       "=d"(words[4 * leaf + 3])
                     : "a"(0x80000002u + leaf), "c"(0));
    char name[49] = {};
    std::memcpy(name, words, 48);
    std::string s(name);
    s.erase(0, s.find_first_not_of(' '));
    return s;
}

constexpr int BenchRate = 44100; // what the plug-in is told at Init
constexpr int BenchChannels = 2;

// The plug-in as a player starts it: loaded by path with a player's checks, module 0, Init.
winampVisModule* StartPlugin(VisPlugin& plugin, const std::wstring& path) {
    std::string reason;
    if (!plugin.Load(path, reason)) {
        PrintErr("render_bench: %s: %s\n", Utf8FromWide(path).c_str(), reason.c_str());
        return nullptr;
    }
    winampVisModule* const module = plugin.modules()[0];
    module->hDllInstance = plugin.dll();
    module->sRate = BenchRate;
    module->nCh = BenchChannels;
    if (module->Init(module) != 0) {
        PrintErr("render_bench: %s: Init failed\n", Utf8FromWide(path).c_str());
        return nullptr;
    }
    return module;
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

// ---- the player's other work -------------------------------------------------------------

volatile int Sink; // the other code's result

struct OtherWork {
    std::vector<std::uint32_t> memory = std::vector<std::uint32_t>(EvictDataBytes / 4);
    int (*code)() = nullptr;
    std::uint32_t random = 2463534242u; // xorshift32 state for the frames

    // EvictCodeBytes of `add eax, imm32` (5 bytes each) and a `ret`.
    OtherWork() {
        constexpr std::size_t AddBytes = 5, Adds = EvictCodeBytes / AddBytes;
        auto* p = static_cast<std::uint8_t*>(VirtualAlloc(
            nullptr, Adds * AddBytes + 1, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE));
        if (!p)
            return;
        for (std::size_t i = 0; i < Adds; ++i) {
            p[i * AddBytes] = 0x05;
            const std::uint32_t imm = static_cast<std::uint32_t>(i);
            std::memcpy(p + i * AddBytes + 1, &imm, 4);
        }
        p[Adds * AddBytes] = 0xC3;
        FlushInstructionCache(GetCurrentProcess(), p, Adds * AddBytes + 1);
        code = reinterpret_cast<int (*)()>(reinterpret_cast<void*>(p));
    }

    // What a player does between two Renders: decode (other memory, read and written), other
    // code, and the next frame's spectrum written into the module record.
    void Before(winampVisModule* module) {
        constexpr std::size_t WordsPerLine = CacheLine / 4;
        for (std::size_t i = 0; i < memory.size(); i += WordsPerLine)
            memory[i] += 1;
        Sink = code();
        for (std::size_t i = 0; i < FrameBytes; i += 4) {
            random ^= random << 13;
            random ^= random >> 17;
            random ^= random << 5;
            std::memcpy(&module->spectrumData[0][0] + i, &random, 4);
        }
        Clobber();
    }
};

// ---- warm --------------------------------------------------------------------------------

// The C runtime's memcpy, called through a pointer the compiler cannot see through, so it is
// neither inlined nor dropped: the copy a simple plug-in's Render makes.
void* (*volatile RuntimeMemcpy)(void*, const void*, std::size_t) = std::memcpy;

alignas(64) SpectrumFrame Source;
alignas(64) std::uint8_t CopyDest[FrameBytes];

void RunRuntimeCopy(winampVisModule*, int calls) {
    for (int i = 0; i < calls; ++i) {
        RuntimeMemcpy(CopyDest, Source, FrameBytes);
        Clobber();
    }
}

// The same copy as a compiler inlines it for a fixed size: rep movsd.
void RunRepMovsd(winampVisModule*, int calls) {
    for (int i = 0; i < calls; ++i) {
        void* d = CopyDest;
        const void* s = Source;
        std::size_t n = FrameBytes / 4;
        asm volatile("rep movsl" : "+D"(d), "+S"(s), "+c"(n) : : "memory");
    }
}

void RunRender(winampVisModule* m, int calls) {
    for (int i = 0; i < calls; ++i) {
        m->Render(m);
        Clobber();
    }
}

struct Plugin {
    const char* name;
    const wchar_t* file; // beside this program
    VisPlugin dll;
    winampVisModule* module;
    std::vector<double> cold; // ticks of one cold Render, one per round
    std::vector<double> warm; // ticks per call, one per burst
};

struct Copy {
    const char* name;
    void (*run)(winampVisModule*, int calls);
    std::vector<double> warm;
};

double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

double Fastest(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}

} // namespace

int main(int argc, char** argv) {
    int rounds = 5000, bursts = 5000, calls = 100;
    for (int i = 1; i + 1 < argc; i += 2) {
        const int value = std::max(1, std::atoi(argv[i + 1]));
        if (!std::strcmp(argv[i], "--rounds"))
            rounds = value;
        else if (!std::strcmp(argv[i], "--bursts"))
            bursts = value;
        else if (!std::strcmp(argv[i], "--calls"))
            calls = value;
    }

    PinToOneCpu();

    Plugin plugins[] = {
        {"Render, the DLL", L"Quorvantis_vis2.dll", {}, nullptr, {}, {}},
        {"Render, the DLL without SSE2", L"scalar\\Quorvantis_vis2.dll", {}, nullptr, {}, {}},
        {"Render, straightforward loop", L"bench\\straightforward_plugin.dll", {}, nullptr, {}, {}},
        {"Render that does nothing", L"bench\\null_plugin.dll", {}, nullptr, {}, {}},
    };
    constexpr std::size_t PluginCount = std::size(plugins);
    Plugin& dll = plugins[0];
    Plugin& nothing = plugins[PluginCount - 1];
    for (Plugin& p : plugins)
        if (!(p.module = StartPlugin(p.dll, ThisProgramFolder() + p.file)))
            return 1;

    OtherWork other;
    if (!other.code) {
        std::fprintf(stderr, "render_bench: no executable memory (error %lu)\n", GetLastError());
        return 1;
    }

    const double startMs = ClockMs();
    const std::uint64_t startTicks = Ticks();

    // Cold: one call per plug-in and round, each after the player's other work.
    for (int r = 0; r < rounds; ++r) {
        for (std::size_t j = 0; j < PluginCount; ++j) {
            Plugin& p = plugins[(r + j) % PluginCount];
            other.Before(p.module);
            const std::uint64_t t0 = TicksBefore();
            p.module->Render(p.module);
            const std::uint64_t t1 = TicksAfter();
            p.cold.push_back(static_cast<double>(t1 - t0));
        }
    }

    // Warm: bursts of back-to-back calls on one frame, the kinds interleaved.
    std::memcpy(Source, dll.module->spectrumData, FrameBytes);
    for (Plugin& p : plugins)
        std::memcpy(p.module->spectrumData, Source, FrameBytes);
    Copy copies[] = {
        {"frame copy, C runtime memcpy", RunRuntimeCopy, {}},
        {"frame copy, rep movsd", RunRepMovsd, {}},
    };
    constexpr std::size_t CopyCount = std::size(copies), KindCount = CopyCount + PluginCount;
    for (int b = 0; b < bursts; ++b) {
        for (std::size_t j = 0; j < KindCount; ++j) {
            const std::size_t k = (b + j) % KindCount;
            Plugin* const p = k < PluginCount ? &plugins[k] : nullptr;
            const auto run = p ? RunRender : copies[k - PluginCount].run;
            std::vector<double>& times = p ? p->warm : copies[k - PluginCount].warm;
            const std::uint64_t t0 = Ticks();
            run(p ? p->module : nullptr, calls);
            const std::uint64_t t1 = Ticks();
            times.push_back(static_cast<double>(t1 - t0) / calls);
        }
    }

    // Ticks to nanoseconds over the whole run: long enough for the clock's steps not to count.
    const double ns = 1e6 * (ClockMs() - startMs) / static_cast<double>(Ticks() - startTicks);
    for (Plugin& p : plugins)
        p.module->Quit(p.module);

    std::printf("Processor: %s; one CPU; SSE2 for the DLL: %s\n", ProcessorName().c_str(),
                IsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE) ? "yes" : "no");
    std::printf("\nCold, as a player calls it: one Render per plug-in and round after %zu MiB of "
                "other memory\nand %zu KiB of other code, %d rounds. Above the call itself "
                "(the do-nothing plug-in's\nRender, in the same round), in ns:\n",
                EvictDataBytes >> 20, EvictCodeBytes >> 10, rounds);
    std::printf("  %-34s %8s %8s\n", "", "median", "90th pct");
    for (Plugin& p : plugins) {
        if (&p == &nothing)
            continue;
        std::vector<double> above(p.cold.size());
        for (std::size_t i = 0; i < above.size(); ++i)
            above[i] = (p.cold[i] - nothing.cold[i]) * ns;
        std::printf("  %-34s %8.0f %8.0f\n", p.name, Percentile(above, 0.5),
                    Percentile(above, 0.9));
    }
    std::vector<double> call(nothing.cold);
    for (double& t : call)
        t *= ns;
    std::printf("  (the call itself: median %.0f ns, 90th percentile %.0f ns; the counter steps "
                "by %.0f ns here)\n",
                Percentile(call, 0.5), Percentile(call, 0.9), CounterStepTicks() * ns);

    std::printf("\nWarm: fastest of %d interleaved bursts of %d calls each, ns per call:\n", bursts,
                calls);
    const double copy = Fastest(copies[0].warm) * ns;
    for (const Copy& c : copies)
        std::printf("  %-34s %8.1f\n", c.name, Fastest(c.warm) * ns);
    for (const Plugin& p : plugins)
        std::printf("  %-34s %8.1f   / frame copy (memcpy): %.2f\n", p.name, Fastest(p.warm) * ns,
                    Fastest(p.warm) * ns / copy);
    return 0;
}
