// Hours of a player's use compressed: a million frames against the model, thousands of
// start/stop cycles, and the threads and readers that real players and display programs bring.
#include "band_model.h"
#include "owned_handle.h"
#include "plugin_harness.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <set>

namespace {

using Reliability = PluginTest;

TEST_F(Reliability, AMillionFramesMatchTheModel) {
    constexpr std::uint8_t Seed = 0x71;
    RegionHolderProcess displayProgram(Seed);
    ASSERT_EQ(plugin.Init(), 0);
    held = RegionHandle::Open();
    ASSERT_TRUE(held.valid());
    const std::uint8_t* bands = held.data() + BandAreaOffset;

    std::mt19937 rng(7);
    SpectrumFrame& frame = Frame();
    constexpr long Frames = 1000000;
    for (long n = 0; n < Frames; ++n) {
        // Mostly a few changed bins per frame, as music changes; now and then a whole new
        // frame of one of several kinds (noise, quiet, loud, one channel only).
        if (n % 4096 == 0) {
            const int kind = static_cast<int>(n / 4096 % 4);
            for (auto& channel : frame)
                for (auto& bin : channel)
                    bin = static_cast<std::uint8_t>(kind == 0   ? rng()
                                                    : kind == 1 ? rng() % 6
                                                    : kind == 2 ? 200 + rng() % 56
                                                                : rng() % 256);
            if (kind == 3)
                std::memset(frame[n / 4096 % 2], 0, SpectrumWidth);
        } else {
            for (int i = 0; i < 8; ++i) {
                const auto& row = band_model::PublishedBands[rng() % BandCount];
                frame[rng() % 2][row.first + rng() % 3] = static_cast<std::uint8_t>(rng());
            }
        }
        ASSERT_EQ(plugin.Render(), 0);
        const band_model::Levels expected = band_model::Model(frame);
        for (std::size_t b = 0; b < BandCount; ++b)
            ASSERT_EQ(bands[b], expected[b]) << "frame " << n << ", band " << b;
    }
    const RegionBytes pattern = RegionHolderProcess::Pattern(Seed);
    EXPECT_EQ(std::memcmp(held.data(), pattern.data(), BandAreaOffset), 0)
        << "bytes 0..291 belong to the display program";
}

// Committed memory and mapped views of this process, from its address space itself.
struct AddressSpaceUse {
    SIZE_T committed = 0;
    int mappedViews = 0;
};

AddressSpaceUse MeasureAddressSpace() {
    AddressSpaceUse use;
    MEMORY_BASIC_INFORMATION info;
    for (const char* p = nullptr; VirtualQuery(p, &info, sizeof info) == sizeof info;) {
        if (info.State == MEM_COMMIT)
            use.committed += info.RegionSize;
        if (info.State == MEM_COMMIT && info.Type == MEM_MAPPED)
            ++use.mappedViews;
        const char* next = static_cast<const char*>(info.BaseAddress) + info.RegionSize;
        if (next <= p)
            break;
        p = next;
    }
    return use;
}

// A leaked view would cost at least a page per cycle: thousands of cycles would show it.
constexpr SIZE_T CommitSlack = 256 * 1024;

TEST_F(Reliability, ThousandsOfStartStopCyclesLeaveNothing) {
    plugin.FillSpectrum(10);
    ASSERT_EQ(plugin.Init(), 0);
    plugin.Quit();
    const AddressSpaceUse before = MeasureAddressSpace();
    for (int cycle = 0; cycle < 5000; ++cycle) {
        ASSERT_EQ(plugin.Init(), 0) << "cycle " << cycle;
        ASSERT_EQ(plugin.Render(), 0);
        plugin.Quit();
    }
    const AddressSpaceUse after = MeasureAddressSpace();
    EXPECT_EQ(after.mappedViews, before.mappedViews);
    EXPECT_LE(after.committed, before.committed + CommitSlack);
}

TEST_F(Reliability, HundredsOfLoadFreeCyclesLeaveNothing) {
    auto oneLife = [] {
        LoadedPlugin p;
        ASSERT_NE(p.module, nullptr);
        p.FillSpectrum(10);
        ASSERT_EQ(p.Init(), 0);
        ASSERT_EQ(p.Render(), 0);
        p.Quit();
    };
    for (int warmUp = 0; warmUp < 10; ++warmUp)
        oneLife();
    const AddressSpaceUse before = MeasureAddressSpace();
    for (int cycle = 0; cycle < 300; ++cycle)
        oneLife();
    const AddressSpaceUse after = MeasureAddressSpace();
    EXPECT_EQ(after.mappedViews, before.mappedViews);
    EXPECT_LE(after.committed, before.committed + CommitSlack);
}

// ---- threads -----------------------------------------------------------------------------

DWORD WINAPI CallInit(void* p) {
    return static_cast<DWORD>(static_cast<LoadedPlugin*>(p)->Init());
}
DWORD WINAPI CallQuit(void* p) {
    static_cast<LoadedPlugin*>(p)->Quit();
    return 0;
}
DWORD RunOnThread(LPTHREAD_START_ROUTINE f, LoadedPlugin& p) {
    const OwnedHandle t(CreateThread(nullptr, 0, f, &p, 0, nullptr));
    DWORD code = static_cast<DWORD>(-1);
    if (t && WaitForSingleObject(t.get(), 10000) == WAIT_OBJECT_0)
        GetExitCodeThread(t.get(), &code);
    return code;
}

TEST_F(Reliability, InitRenderAndQuitOnThreeThreads) {
    ASSERT_EQ(RunOnThread(CallInit, plugin), 0u); // as a wrapper that starts on a new thread
    held = RegionHandle::Open();
    plugin.FillSpectrum(10);
    EXPECT_EQ(plugin.Render(), 0); // and renders from a timer thread
    EXPECT_EQ(held.Bytes(), BandsOnly(AllTensLevels));
    RunOnThread(CallQuit, plugin);
    EXPECT_EQ(held.Bytes(), BandsOnly(AllTensLevels));
}

// Winamp shows Config on its UI thread while the plug-in thread goes on rendering.
TEST_F(Reliability, RenderingGoesOnWhileTheNoticeIsOpen) {
    ASSERT_EQ(plugin.Init(), 0);
    held = RegionHandle::Open();
    ConfigOnThread config(plugin);
    const HWND box = config.box();
    ASSERT_NE(box, nullptr) << "the notice did not appear";

    std::mt19937 rng(3);
    for (int n = 0; n < 100000; ++n) {
        Frame()[rng() % 2][rng() % SpectrumWidth] = static_cast<std::uint8_t>(rng());
        ASSERT_EQ(plugin.Render(), 0);
    }
    EXPECT_TRUE(IsWindow(box)) << "the notice stayed up while 100000 frames were rendered";
    const band_model::Levels expected = band_model::Model(Frame());
    for (std::size_t b = 0; b < BandCount; ++b)
        EXPECT_EQ(held.data()[BandAreaOffset + b], expected[b]) << "band " << b;

    EXPECT_TRUE(config.Dismiss()) << "Config did not return after OK";
}

// A display program polling as fast as it can sees only levels that rendered frames produced:
// each band is one byte written by one store, never torn, never anything else.
TEST_F(Reliability, AReaderPollingFlatOutSeesOnlyRenderedLevels) {
    ASSERT_EQ(plugin.Init(), 0);
    // Frames whose every bin is v give band b the level min(255, v * gain / 10).
    const std::uint8_t values[] = {0, 3, 10, 17, 21, 40, 77, 128, 200, 255};
    std::set<int> allowed[BandCount];
    for (std::uint8_t v : values)
        for (std::size_t b = 0; b < BandCount; ++b)
            allowed[b].insert(std::min(255, v * band_model::PublishedBands[b].gain / 10));

    // Rendering goes on for a while whatever the machine's speed, so that the reader is
    // scheduled while the levels change, and ends with the loudest value, which it then sees.
    constexpr DWORD MinRenderMs = 200;
    RegionPollerProcess reader;
    const DWORD start = GetTickCount();
    for (int n = 0;
         n < 200000 || GetTickCount() - start < MinRenderMs || n % std::size(values) != 0; ++n) {
        plugin.FillSpectrum(values[n % std::size(values)]);
        ASSERT_EQ(plugin.Render(), 0);
    }
    long polls = 0;
    const RegionPollerProcess::Seen seen = reader.Stop(&polls);
    EXPECT_GT(polls, 0);
    int distinct = 0;
    for (std::size_t b = 0; b < BandCount; ++b) {
        int inBand = 0;
        for (int v = 0; v < 256; ++v)
            if (seen[b][v]) {
                ++inBand;
                EXPECT_TRUE(allowed[b].count(v)) << "band " << b << " showed " << v;
            }
        // Every value but 0 gives every band a level above 0: a reader that saw the levels
        // change saw at least two of them, and never only zeros.
        EXPECT_GE(inBand, 2) << "band " << b << ": the reader saw the levels change";
        EXPECT_TRUE(std::any_of(seen[b].begin() + 1, seen[b].end(), [](bool s) { return s; }))
            << "band " << b << ": the reader saw only zeros";
        distinct += inBand;
    }
    std::printf("reader: %ld polls, %d distinct band levels seen\n", polls, distinct);
}

} // namespace
