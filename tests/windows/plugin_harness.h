// What the Windows tests share: the DLL loaded as a player loads it, the region seen through
// the test's own handles, and a second process of the same test program.
#pragma once

#include "band_model.h"
#include "child_process.h"
#include "owned_handle.h"
#include "plugin_loader.h"
#include "wa2Vis2Unit.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

using RegionBytes = std::array<std::uint8_t, SharedRegionSize>;

// The levels of a frame whose every bin is 10, from the independent model: each window sums
// to 30, a third of it is 10, and 10 times a gain in tenths is the gain itself.
inline constexpr std::array<std::uint8_t, BandCount> AllTensLevels = [] {
    std::array<std::uint8_t, BandCount> levels{};
    for (std::size_t b = 0; b < BandCount; ++b)
        levels[b] = static_cast<std::uint8_t>(band_model::PublishedBands[b].gain);
    return levels;
}();

// The DLL beside the test program (or in the folder QUORVANTIS_PLUGIN_DIR names there), in
// UTF-8.
std::string PluginPath();

// The DLL as a player holds it: loaded by its path, the header, module 0.
class LoadedPlugin {
public:
    LoadedPlugin(); // loads it
    LoadedPlugin(const LoadedPlugin&) = delete;
    LoadedPlugin& operator=(const LoadedPlugin&) = delete;

    // Lets go of the DLL, so that the system unloads it; the records are gone with it.
    void Unload();
    // Loads it again (after Unload: a fresh image, its records as the file holds them).
    void Load();

    HMODULE dll = nullptr;
    VisHeaderGetter getHeader = nullptr;
    winampVisHeader* header = nullptr;
    winampVisModule* module = nullptr;

    int Init() { return module->Init(module); }
    int Render() { return module->Render(module); }
    void Quit() { module->Quit(module); }
    void Config() { module->Config(module); }
    void FillSpectrum(std::uint8_t value);

private:
    VisPlugin plugin_;
};

// The test's own handle and view of the region.
class RegionHandle {
public:
    // Opens the existing region; valid() is false when there is none.
    static RegionHandle Open(DWORD access = FILE_MAP_READ);
    // Creates the region with the given page protection (the test plays the display program).
    static RegionHandle Create(DWORD protect = PAGE_READWRITE);
    RegionHandle() = default;
    RegionHandle(RegionHandle&& other) noexcept;
    RegionHandle& operator=(RegionHandle&& other) noexcept;
    ~RegionHandle();

    bool valid() const { return view != nullptr; }
    RegionBytes Bytes() const;
    std::uint8_t* data() { return static_cast<std::uint8_t*>(view); }
    void Close();

private:
    OwnedHandle mapping;
    void* view = nullptr;
};

// A test that drives the plug-in: the region's name must be free when it starts, and once the
// plug-in has quit and the test's own handle is closed, the region must be gone (no handle
// leaked).
class PluginTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    SpectrumFrame& Frame() {
        return *reinterpret_cast<SpectrumFrame*>(plugin.module->spectrumData);
    }

    LoadedPlugin plugin;
    RegionHandle held; // the test's own handle, when a test needs one
};

// Config called on a thread of its own, as a player's UI thread calls it, and the message box
// it shows (null if none appeared within a few seconds).
class ConfigOnThread {
public:
    explicit ConfigOnThread(LoadedPlugin& plugin);
    ~ConfigOnThread(); // dismisses the box if it is still open
    ConfigOnThread(const ConfigOnThread&) = delete;
    ConfigOnThread& operator=(const ConfigOnThread&) = delete;

    HWND box() const { return box_; }
    bool Dismiss(); // presses OK; true once Config has returned

private:
    OwnedHandle thread_;
    HWND box_ = nullptr;
    bool returned_ = false;
};

// Whether any object holds the region's name: the check for leaked handles once the test's
// own handles are closed.
bool RegionExists();

RegionBytes BandsOnly(const std::array<std::uint8_t, BandCount>& bands, std::uint8_t rest = 0);

// A stuck child fails the test instead of hanging it.
constexpr DWORD ChildTimeoutMs = 10000;

// The command line that runs this test program again, in one of the child modes below.
std::wstring SelfCommandLine(const std::vector<std::string>& args);
// Runs it to the end: its exit code (-1 if it did not end in time) and its output.
int RunChild(const std::vector<std::string>& args, std::string* output = nullptr);

// A manual-reset event with a name unique to this process, for talking to a child.
struct NamedEvent {
    explicit NamedEvent(const char* purpose);
    std::string name;
    OwnedHandle handle;
};

// A second process that creates the region, writes `seed`-derived bytes over all of it and
// holds it until the object is destroyed.
class RegionHolderProcess {
public:
    explicit RegionHolderProcess(std::uint8_t seed);
    ~RegionHolderProcess();
    static RegionBytes Pattern(std::uint8_t seed);

private:
    NamedEvent ready, release;
    ChildProcess child;
};

// A second process that reads the band area as fast as it can until stopped, and reports
// every level it saw in each band.
class RegionPollerProcess {
public:
    using Seen = std::array<std::array<bool, 256>, BandCount>;
    RegionPollerProcess(); // the region must exist
    Seen Stop(long* polls = nullptr);

private:
    NamedEvent ready, stop;
    ChildProcess child;
};

// Child modes, dispatched by main before GoogleTest runs: --read-region prints the region's
// 312 bytes as hex (exit 3 when there is none); --hold-region SEED READY RELEASE;
// --poll-region READY STOP.
int RunChildMode(int argc, char** argv, bool* handled);
RegionBytes ParseHexBytes(const std::string& hex);
