/*
 * Loads the plug-in DLL into the test process and looks at its named shared memory region, both
 * from that process and from child processes. The children are this same program: main hands the
 * command line to RunChildMode first and runs the tests only when no mode matches. A child that
 * holds or polls the region gets the names of two events, signals one when it is set up and works
 * until the other is set. What it found comes back through standard output and the exit code.
 * PluginTest checks before and after each test that no region exists, so every handle and view has
 * to be closed by then.
 */
#include "plugin_harness.h"

#include "dialogs.h"
#include "program_folder.h"
#include "text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// Apart from 0 and 1, which RUN_ALL_TESTS returns, so a parent can tell a missing region from a
// test result.
constexpr int ExitNoRegion = 3;
constexpr int ExitFailure = 4;
} // namespace

std::string PluginPath() {
    // QUORVANTIS_PLUGIN_DIR names a folder beside the test program that holds another build
    // of the DLL under the same name (the one without its SSE2 path: scalar).
    wchar_t dir[MAX_PATH] = L"";
    // Returns the length without the terminator, 0 if the variable is unset, or the size needed if
    // the buffer is too small. The last two cases fall back to the program's own folder.
    const DWORD n = GetEnvironmentVariableW(L"QUORVANTIS_PLUGIN_DIR", dir, MAX_PATH);
    const std::wstring sub = n > 0 && n < MAX_PATH ? std::wstring(dir, n) + L"\\" : L"";
    return Utf8FromWide(ThisProgramFolder() + sub + L"Quorvantis_vis2.dll");
}

LoadedPlugin::LoadedPlugin() {
    Load();
}

// A failed load is recorded but does not end the test here: module stays null, and
// PluginTest::SetUp stops on that.
void LoadedPlugin::Load() {
    std::string reason;
    if (!plugin_.Load(WideFromUtf8(PluginPath()), reason))
        ADD_FAILURE() << PluginPath() << ": " << reason;
    dll = plugin_.dll();
    getHeader = plugin_.getHeader();
    header = plugin_.header();
    module = plugin_.loaded() ? plugin_.modules()[0] : nullptr;
}

void LoadedPlugin::Unload() {
    // The pointers copied out in Load are cleared along with the DLL, so a later use meets null
    // and not unloaded memory.
    plugin_.Unload();
    dll = nullptr;
    getHeader = nullptr;
    header = nullptr;
    module = nullptr;
}

void LoadedPlugin::FillSpectrum(std::uint8_t value) {
    std::memset(module->spectrumData, value, sizeof module->spectrumData);
}

// A missing region is no test failure here: the result is merely empty, and callers ask valid().
RegionHandle RegionHandle::Open(DWORD access) {
    RegionHandle r;
    r.mapping.Reset(OpenFileMappingA(access, FALSE, SharedRegionName));
    if (r.mapping)
        r.view = MapViewOfFile(r.mapping.get(), access, 0, 0, SharedRegionSize);
    return r;
}

RegionHandle RegionHandle::Create(DWORD protect) {
    RegionHandle r;
    // If the name already exists, Windows returns a handle to the existing region, so success does
    // not prove that this call made it.
    r.mapping.Reset(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, protect, 0, SharedRegionSize,
                                       SharedRegionName));
    // The view may not ask for more than the protection grants: a write view of a read-only
    // mapping would be refused.
    const DWORD access = protect == PAGE_READWRITE ? FILE_MAP_WRITE : FILE_MAP_READ;
    if (r.mapping)
        r.view = MapViewOfFile(r.mapping.get(), access, 0, 0, SharedRegionSize);
    return r;
}

RegionHandle::RegionHandle(RegionHandle&& other) noexcept {
    *this = std::move(other);
}

RegionHandle& RegionHandle::operator=(RegionHandle&& other) noexcept {
    if (this != &other) {
        // Closing first means the swap leaves other empty. Otherwise the old view would live on
        // inside other and keep its region alive.
        Close();
        std::swap(mapping, other.mapping);
        std::swap(view, other.view);
    }
    return *this;
}

RegionHandle::~RegionHandle() {
    Close();
}

// A mapped view holds the region by itself, so the view and the handle both have to go.
void RegionHandle::Close() {
    if (view)
        UnmapViewOfFile(view);
    view = nullptr;
    mapping.Reset();
}

// A snapshot, all zeros when nothing is mapped; only valid() tells that from a region full of
// zeros.
RegionBytes RegionHandle::Bytes() const {
    RegionBytes b{};
    if (view)
        std::memcpy(b.data(), view, b.size());
    return b;
}

void PluginTest::SetUp() {
    ASSERT_FALSE(RegionExists()) << "a region left over from elsewhere";
    ASSERT_NE(plugin.module, nullptr);
}

void PluginTest::TearDown() {
    // Both the plug-in and the test's own handle can keep the region alive, so they let go before
    // the check.
    plugin.Quit();
    held.Close();
    EXPECT_FALSE(RegionExists()) << "the region outlived every handle the test knows of";
}

namespace {
constexpr DWORD BoxWaitMs = 10000; // the first box of a process takes a second or two in Wine

DWORD WINAPI CallConfig(void* plugin) {
    static_cast<LoadedPlugin*>(plugin)->Config();
    return 0;
}
} // namespace

// Config may block while its box is open, so it runs on a thread of its own. The plug-in object
// has to outlive that thread, which gets only its address.
ConfigOnThread::ConfigOnThread(LoadedPlugin& plugin) {
    DWORD threadId = 0;
    thread_.Reset(CreateThread(nullptr, 0, CallConfig, &plugin, 0, &threadId));
    if (!thread_) {
        ADD_FAILURE() << "CreateThread failed: " << WindowsErrorText(GetLastError());
        return;
    }
    // The 20 ms wait is also the pause between looks for the box: at most 500 rounds for 10000 ms.
    // When they run out, box_ stays null.
    for (DWORD waited = 0; !box_ && waited < BoxWaitMs; waited += 20) {
        if (WaitForSingleObject(thread_.get(), 20) == WAIT_OBJECT_0)
            break; // Config returned without showing anything
        box_ = FindDialogOfThread(threadId);
    }
}

ConfigOnThread::~ConfigOnThread() {
    Dismiss();
}

// Once the thread has returned, further calls just repeat true, so the destructor can follow an
// explicit call. Without a box it still waits, as Config may return by itself.
bool ConfigOnThread::Dismiss() {
    if (thread_ && !returned_) {
        if (box_)
            DismissDialog(box_);
        returned_ = WaitForSingleObject(thread_.get(), BoxWaitMs) == WAIT_OBJECT_0;
        if (!returned_)
            TerminateThread(thread_.get(), 1);
        box_ = nullptr;
    }
    return returned_;
}

bool RegionExists() {
    // The temporary handle closes at the end of this statement, so the probe does not prolong the
    // region's life.
    return static_cast<bool>(OwnedHandle(OpenFileMappingA(FILE_MAP_READ, FALSE, SharedRegionName)));
}

RegionBytes BandsOnly(const std::array<std::uint8_t, BandCount>& bands, std::uint8_t rest) {
    RegionBytes b;
    b.fill(rest);
    std::memcpy(b.data() + BandAreaOffset, bands.data(), BandCount);
    return b;
}

RegionBytes ParseHexBytes(const std::string& hex) {
    RegionBytes b{};
    // Two digits make a byte: "0aff7" gives 0x0a and 0xff, the odd last digit is dropped and the
    // remaining bytes stay zero.
    for (std::size_t i = 0; i < b.size() && 2 * i + 1 < hex.size(); ++i)
        b[i] = static_cast<std::uint8_t>(std::strtoul(hex.substr(2 * i, 2).c_str(), nullptr, 16));
    return b;
}

std::wstring SelfCommandLine(const std::vector<std::string>& args) {
    std::vector<std::wstring> line = {ThisProgramPath()};
    for (const std::string& a : args)
        line.push_back(WideFromUtf8(a));
    return CommandLine(line);
}

int RunChild(const std::vector<std::string>& args, std::string* output) {
    ChildProcess child(SelfCommandLine(args));
    const int code = child.Wait(ChildTimeoutMs);
    if (output)
        *output = child.Output();
    return code;
}

NamedEvent::NamedEvent(const char* purpose) {
    static LONG counter = 0;
    // The process id and counter keep names apart between runs and within one: "Ready" in process
    // 1234 first gives QuorvantisTestReady1234_1.
    name = std::string("QuorvantisTest") + purpose + std::to_string(GetCurrentProcessId()) + "_" +
           std::to_string(InterlockedIncrement(&counter));
    // Manual reset: once set it stays set, so a side that starts waiting late still sees it.
    handle.Reset(CreateEventA(nullptr, TRUE, FALSE, name.c_str()));
    if (!handle)
        ADD_FAILURE() << "CreateEventA failed: " << WindowsErrorText(GetLastError());
}

RegionBytes RegionHolderProcess::Pattern(std::uint8_t seed) {
    RegionBytes b;
    for (std::size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<std::uint8_t>(seed + i * 7);
    return b;
}

RegionHolderProcess::RegionHolderProcess(std::uint8_t seed)
    : ready("Ready"), release("Release"),
      child(SelfCommandLine({"--hold-region", std::to_string(seed), ready.name, release.name})) {
    if (!child.WaitUntil(ready.handle.get(), ChildTimeoutMs))
        ADD_FAILURE() << "the region holder did not get ready";
}

RegionHolderProcess::~RegionHolderProcess() {
    SetEvent(release.handle.get());
    child.Wait(ChildTimeoutMs);
}

RegionPollerProcess::RegionPollerProcess()
    : ready("Ready"), stop("Stop"),
      child(SelfCommandLine({"--poll-region", ready.name, stop.name})) {
    if (!child.WaitUntil(ready.handle.get(), ChildTimeoutMs))
        ADD_FAILURE() << "the region poller did not get ready";
}

RegionPollerProcess::Seen RegionPollerProcess::Stop(long* polls) {
    SetEvent(stop.handle.get());
    EXPECT_EQ(child.Wait(ChildTimeoutMs), 0);
    const std::string out = child.Output();
    Seen seen{};
    // 256 characters per band, '1' where that level was seen; then the poll count.
    std::size_t pos = 0;
    // Band b, level v is character b * 256 + v, so band 2, level 5 is character 517. Short output
    // leaves the rest false.
    for (std::size_t b = 0; b < BandCount; ++b)
        for (int v = 0; v < 256 && pos < out.size(); ++v, ++pos)
            seen[b][v] = out[pos] == '1';
    if (polls)
        *polls = std::atol(out.c_str() + std::min(pos, out.size()));
    return seen;
}

int RunChildMode(int argc, char** argv, bool* handled) {
    *handled = true;
    if (argc == 2 && std::strcmp(argv[1], "--read-region") == 0) {
        RegionHandle region = RegionHandle::Open();
        if (!region.valid())
            return ExitNoRegion;
        for (std::uint8_t byte : region.Bytes())
            std::printf("%02x", byte);
        return 0;
    }
    if (argc == 5 && std::strcmp(argv[1], "--hold-region") == 0) {
        RegionHandle region = RegionHandle::Create();
        const OwnedHandle ready(OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[3]));
        const OwnedHandle release(OpenEventA(SYNCHRONIZE, FALSE, argv[4]));
        if (!region.valid() || !ready || !release)
            return ExitFailure;
        const RegionBytes pattern =
            RegionHolderProcess::Pattern(static_cast<std::uint8_t>(std::atoi(argv[2])));
        std::memcpy(region.data(), pattern.data(), pattern.size());
        // Signalled only after the pattern is written, so a parent that wakes finds the region
        // filled.
        SetEvent(ready.get());
        // The time limit ends the child even if its parent died without releasing it.
        WaitForSingleObject(release.get(), ChildTimeoutMs);
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "--poll-region") == 0) {
        RegionHandle region = RegionHandle::Open();
        const OwnedHandle ready(OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[2]));
        const OwnedHandle stop(OpenEventA(SYNCHRONIZE, FALSE, argv[3]));
        if (!region.valid() || !ready || !stop)
            return ExitFailure;
        static bool seen[BandCount][256];
        // Volatile forces a fresh read each round; otherwise the compiler could read a band once
        // and reuse the value.
        const volatile std::uint8_t* bands = region.data() + BandAreaOffset;
        SetEvent(ready.get());
        long polls = 0;
        // One more round once stopped: whatever was last written, it is seen.
        for (bool last = false; !last;) {
            last = WaitForSingleObject(stop.get(), 0) != WAIT_TIMEOUT;
            for (int i = 0; i < 1024; ++i, ++polls)
                for (std::size_t b = 0; b < BandCount; ++b)
                    seen[b][bands[b]] = true;
        }
        for (const auto& band : seen)
            for (bool s : band)
                std::putchar(s ? '1' : '0');
        std::printf("%ld\n", polls);
        return 0;
    }
    *handled = false;
    return 0;
}

int main(int argc, char** argv) {
    bool handled = false;
    const int code = RunChildMode(argc, argv, &handled);
    if (handled)
        return code;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
