// The shared region through the plug-in's callbacks, observed through the test's own handles
// and from a second process, including players that call in the wrong order.
#include "owned_handle.h"
#include "plugin_harness.h"

#include "text.h"

#include <cstring>
#include <vector>

namespace {

class Region : public PluginTest {
protected:
    RegionBytes ReadFromSecondProcess() {
        std::string hex;
        EXPECT_EQ(RunChild({"--read-region"}, &hex), 0);
        return ParseHexBytes(hex);
    }
};

TEST_F(Region, WholeCycleOnAFreshName) {
    ASSERT_EQ(plugin.Init(), 0);
    held = RegionHandle::Open();
    ASSERT_TRUE(held.valid());
    EXPECT_EQ(held.Bytes(), RegionBytes{}) << "a new region is all zeros";

    plugin.FillSpectrum(10);
    EXPECT_EQ(plugin.Render(), 0);
    EXPECT_EQ(held.Bytes(), BandsOnly(AllTensLevels));

    plugin.Quit();
    // The levels stay for whoever still holds the region, in any process.
    EXPECT_EQ(held.Bytes(), BandsOnly(AllTensLevels));
    EXPECT_EQ(ReadFromSecondProcess(), BandsOnly(AllTensLevels));
}

TEST_F(Region, NothingOfTheDisplayProgramIsTouched) {
    constexpr std::uint8_t Seed = 0x3C;
    RegionHolderProcess displayProgram(Seed);
    const RegionBytes before = RegionHolderProcess::Pattern(Seed);

    ASSERT_EQ(plugin.Init(), 0);
    held = RegionHandle::Open();
    ASSERT_TRUE(held.valid());
    EXPECT_EQ(held.Bytes(), before) << "opening neither clears nor initialises the region";

    for (int frame = 0; frame < 1000; ++frame) {
        plugin.FillSpectrum(static_cast<std::uint8_t>(frame * 37));
        ASSERT_EQ(plugin.Render(), 0);
    }
    plugin.FillSpectrum(10);
    ASSERT_EQ(plugin.Render(), 0);

    RegionBytes expected = before;
    std::memcpy(expected.data() + BandAreaOffset, AllTensLevels.data(), BandCount);
    EXPECT_EQ(held.Bytes(), expected);
    plugin.Quit();
    EXPECT_EQ(ReadFromSecondProcess(), expected);
}

// Where a player calls Render with no region open, the plug-in writes nowhere and still says
// "go on". The test then holds a region of its own to see that nothing arrives.
struct NoRegionCase {
    const char* name;
    void (*before)(LoadedPlugin&); // brings the plug-in into the state
};

std::ostream& operator<<(std::ostream& os, const NoRegionCase& c) {
    return os << c.name;
}

class RenderWithoutRegion : public Region, public testing::WithParamInterface<NoRegionCase> {};

TEST_P(RenderWithoutRegion, WritesNothingAndReturnsZero) {
    GetParam().before(plugin);
    held = RegionHandle::Create();
    ASSERT_TRUE(held.valid());
    std::memset(held.data(), 0x5A, SharedRegionSize);
    const RegionBytes before = held.Bytes();

    for (std::uint8_t value : {10, 255, 1}) {
        plugin.FillSpectrum(value);
        EXPECT_EQ(plugin.Render(), 0);
    }
    EXPECT_EQ(held.Bytes(), before);
}

void FailInit(LoadedPlugin& p);

const NoRegionCase NoRegionCases[] = {
    {"BeforeAnyInit", [](LoadedPlugin&) {}},
    {"AfterQuit",
     [](LoadedPlugin& p) {
         ASSERT_EQ(p.Init(), 0);
         p.Quit();
     }},
    {"AfterFailedInit", FailInit},
};

INSTANTIATE_TEST_SUITE_P(Region, RenderWithoutRegion, testing::ValuesIn(NoRegionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- failed opens ------------------------------------------------------------------------

// Takes every free range of the address space, so that no view can be mapped: reservations
// first, then views of a one-page section of the test's own in whatever holes Wine would
// still place a view in (it does not keep to the 64 KiB granularity).
class AddressSpaceFiller {
public:
    AddressSpaceFiller() {
        reserved.reserve(1 << 16);
        for (SIZE_T size = SIZE_T(1) << 30; size >= 0x10000; size /= 2)
            while (void* p = VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS))
                reserved.push_back(p);
        page.Reset(
            CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 1, nullptr));
        views.reserve(1 << 16);
        while (page && views.size() < views.capacity())
            if (void* v = MapViewOfFile(page.get(), FILE_MAP_READ, 0, 0, 1))
                views.push_back(v);
            else
                break;
    }
    ~AddressSpaceFiller() {
        for (void* v : views)
            UnmapViewOfFile(v);
        page.Reset();
        for (void* p : reserved)
            VirtualFree(p, 0, MEM_RELEASE);
    }

private:
    std::vector<void*> reserved, views;
    OwnedHandle page;
};

void FailInit(LoadedPlugin& p) {
    AddressSpaceFiller filler;
    ASSERT_EQ(p.Init(), 1);
}

TEST_F(Region, NameTakenByAnotherKindOfObject) {
    const OwnedHandle mutex(CreateMutexA(nullptr, FALSE, SharedRegionName));
    ASSERT_TRUE(mutex);
    EXPECT_EQ(plugin.Init(), 1);
    plugin.FillSpectrum(10);
    EXPECT_EQ(plugin.Render(), 0);
}

// The mapping is created but no view fits: the handle must be closed at once, since Winamp
// calls no Quit after a failed Init.
TEST_F(Region, MappingWithoutAViewIsReleasedAtOnce) {
    int result = -1;
    bool leftBehind = true;
    {
        AddressSpaceFiller filler;
        result = plugin.Init();
        leftBehind = RegionExists();
    }
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(leftBehind) << "the failed Init kept the mapping handle";
    plugin.FillSpectrum(10);
    EXPECT_EQ(plugin.Render(), 0);
    // The next Init, with room again, works as usual.
    ASSERT_EQ(plugin.Init(), 0);
    held = RegionHandle::Open();
    EXPECT_EQ(plugin.Render(), 0);
    EXPECT_EQ(held.Bytes(), BandsOnly(AllTensLevels));
}

// ---- players that call in the wrong order ------------------------------------------------

TEST_F(Region, QuitWithoutInitAndTwiceDoNothing) {
    plugin.Quit();
    plugin.Quit();
    ASSERT_EQ(plugin.Init(), 0);
    plugin.Quit();
    EXPECT_FALSE(RegionExists());
    plugin.Quit();
}

TEST_F(Region, InitTwiceReleasesTheFirstOpening) {
    ASSERT_EQ(plugin.Init(), 0);
    ASSERT_EQ(plugin.Init(), 0);
    held = RegionHandle::Open();
    plugin.FillSpectrum(10);
    EXPECT_EQ(plugin.Render(), 0);
    EXPECT_EQ(held.Bytes(), BandsOnly(AllTensLevels));
    plugin.Quit(); // one Quit: TearDown sees whether the first opening leaked
}

TEST_F(Region, ReopenWhenTheNameIsTakenUsesNoEarlierView) {
    ASSERT_EQ(plugin.Init(), 0);
    plugin.FillSpectrum(10);
    EXPECT_EQ(plugin.Render(), 0);
    plugin.Quit();
    const OwnedHandle mutex(CreateMutexA(nullptr, FALSE, SharedRegionName));
    ASSERT_TRUE(mutex);
    EXPECT_EQ(plugin.Init(), 1);
    EXPECT_EQ(plugin.Render(), 0); // an earlier, unmapped view written here would crash
}

// Winamp loads the file a second time for Config: the same image, so the same records.
TEST_F(Region, SecondLoadOfTheFileSharesItsModule) {
    ASSERT_EQ(plugin.Init(), 0);
    plugin.Quit();
    {
        LoadedPlugin second;
        ASSERT_NE(second.module, nullptr);
        EXPECT_EQ(second.module, plugin.module) << "one module record per loaded library";
    }
    EXPECT_EQ(plugin.Render(), 0);
    EXPECT_FALSE(RegionExists());
}

// Unloaded for good and loaded again, as a player that stops the plug-in and starts it later:
// the new image starts with its records as the file holds them and no region open.
TEST_F(Region, UnloadAndReloadStartsClosed) {
    ASSERT_EQ(plugin.Init(), 0);
    plugin.FillSpectrum(10);
    plugin.module->sRate = 44100; // the player's members, which a fresh image has at 0
    ASSERT_EQ(plugin.Render(), 0);
    plugin.Quit();
    const std::wstring path = WideFromUtf8(PluginPath());
    plugin.Unload();
    ASSERT_EQ(GetModuleHandleW(path.c_str()), nullptr) << "the DLL is still loaded";

    plugin.Load();
    ASSERT_NE(plugin.module, nullptr);
    EXPECT_EQ(plugin.module->sRate, 0) << "the records of the earlier image";
    static const unsigned char zeros[SpectrumChannels][SpectrumWidth] = {};
    EXPECT_EQ(std::memcmp(plugin.module->spectrumData, zeros, sizeof zeros), 0);
    held = RegionHandle::Create();
    ASSERT_TRUE(held.valid());
    plugin.FillSpectrum(10);
    EXPECT_EQ(plugin.Render(), 0);
    EXPECT_EQ(held.Bytes(), RegionBytes{}) << "the reloaded plug-in wrote into a region";
}

} // namespace
