#include "plugin_harness.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace {
constexpr DWORD ChildTimeoutMs = 10000; // a stuck child fails the test instead of hanging it
constexpr int ExitNoRegion = 3;
constexpr int ExitFailure = 4;
} // namespace

std::string ThisProgramDir() {
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s(path, n);
    return s.substr(0, s.find_last_of("\\/") + 1);
}

std::string PluginPath() {
    // QUORVANTIS_PLUGIN_DIR names a folder beside the test program that holds another build
    // of the DLL under the same name (the one without its SSE2 path: scalar).
    char dir[MAX_PATH] = "";
    const DWORD n = GetEnvironmentVariableA("QUORVANTIS_PLUGIN_DIR", dir, MAX_PATH);
    const std::string sub = n > 0 && n < MAX_PATH ? std::string(dir, n) + "\\" : "";
    return ThisProgramDir() + sub + "Quorvantis_vis2.dll";
}

LoadedPlugin::LoadedPlugin() {
    dll = LoadLibraryA(PluginPath().c_str());
    if (!dll) {
        ADD_FAILURE() << "LoadLibraryA(" << PluginPath() << ") failed: " << GetLastError();
        return;
    }
    getHeader = reinterpret_cast<VisHeaderGetter>(
        reinterpret_cast<void*>(GetProcAddress(dll, VisHeaderExportName)));
    if (!getHeader) {
        ADD_FAILURE() << "no export " << VisHeaderExportName;
        return;
    }
    header = getHeader();
    module = header ? header->getModule(0) : nullptr;
    if (!module)
        ADD_FAILURE() << "no module 0";
}

LoadedPlugin::~LoadedPlugin() {
    if (dll)
        FreeLibrary(dll);
}

void LoadedPlugin::FillSpectrum(std::uint8_t value) {
    std::memset(module->spectrumData, value, sizeof module->spectrumData);
}

RegionHandle RegionHandle::Open(DWORD access) {
    RegionHandle r;
    r.mapping = OpenFileMappingA(access, FALSE, SharedRegionName);
    if (r.mapping)
        r.view = MapViewOfFile(r.mapping, access, 0, 0, SharedRegionSize);
    return r;
}

RegionHandle RegionHandle::Create(DWORD protect) {
    RegionHandle r;
    r.mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, protect, 0, SharedRegionSize,
                                   SharedRegionName);
    const DWORD access = protect == PAGE_READWRITE ? FILE_MAP_WRITE : FILE_MAP_READ;
    if (r.mapping)
        r.view = MapViewOfFile(r.mapping, access, 0, 0, SharedRegionSize);
    return r;
}

RegionHandle::RegionHandle(RegionHandle&& other) noexcept {
    *this = std::move(other);
}

RegionHandle& RegionHandle::operator=(RegionHandle&& other) noexcept {
    if (this != &other) {
        Close();
        std::swap(mapping, other.mapping);
        std::swap(view, other.view);
    }
    return *this;
}

RegionHandle::~RegionHandle() {
    Close();
}

void RegionHandle::Close() {
    if (view)
        UnmapViewOfFile(view);
    if (mapping)
        CloseHandle(mapping);
    view = nullptr;
    mapping = nullptr;
}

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

BOOL CALLBACK FindVisibleDialog(HWND w, LPARAM found) {
    wchar_t cls[16];
    if (GetClassNameW(w, cls, 16) && std::wcscmp(cls, L"#32770") == 0 && IsWindowVisible(w)) {
        *reinterpret_cast<HWND*>(found) = w;
        return FALSE;
    }
    return TRUE;
}
} // namespace

ConfigOnThread::ConfigOnThread(LoadedPlugin& plugin) {
    DWORD threadId = 0;
    thread_ = CreateThread(nullptr, 0, CallConfig, &plugin, 0, &threadId);
    for (DWORD waited = 0; !box_ && waited < BoxWaitMs; waited += 20) {
        if (WaitForSingleObject(thread_, 20) == WAIT_OBJECT_0)
            break; // Config returned without showing anything
        EnumThreadWindows(threadId, FindVisibleDialog, reinterpret_cast<LPARAM>(&box_));
    }
}

ConfigOnThread::~ConfigOnThread() {
    Dismiss();
    CloseHandle(thread_);
}

bool ConfigOnThread::Dismiss() {
    if (thread_ && !returned_) {
        if (box_)
            PostMessageW(box_, WM_COMMAND, IDOK, 0);
        returned_ = WaitForSingleObject(thread_, BoxWaitMs) == WAIT_OBJECT_0;
        if (!returned_)
            TerminateThread(thread_, 1);
        box_ = nullptr;
    }
    return returned_;
}

bool RegionExists() {
    HANDLE h = OpenFileMappingA(FILE_MAP_READ, FALSE, SharedRegionName);
    if (h)
        CloseHandle(h);
    return h != nullptr;
}

RegionBytes BandsOnly(const std::array<std::uint8_t, BandCount>& bands, std::uint8_t rest) {
    RegionBytes b;
    b.fill(rest);
    std::memcpy(b.data() + BandAreaOffset, bands.data(), BandCount);
    return b;
}

RegionBytes ParseHexBytes(const std::string& hex) {
    RegionBytes b{};
    for (std::size_t i = 0; i < b.size() && 2 * i + 1 < hex.size(); ++i)
        b[i] = static_cast<std::uint8_t>(std::strtoul(hex.substr(2 * i, 2).c_str(), nullptr, 16));
    return b;
}

ChildProcess::ChildProcess(const std::vector<std::string>& args) {
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string command = std::string("\"") + self + "\"";
    for (const auto& a : args)
        command += " " + a;

    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
        ADD_FAILURE() << "CreatePipe failed: " << GetLastError();
        return;
    }
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = writeEnd;
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION pi = {};
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si,
                       &pi)) {
        CloseHandle(pi.hThread);
        process = pi.hProcess;
    } else {
        ADD_FAILURE() << "could not start " << command << ": " << GetLastError();
    }
    CloseHandle(writeEnd);
}

ChildProcess::~ChildProcess() {
    if (process) {
        if (WaitForSingleObject(process, 0) != WAIT_OBJECT_0)
            TerminateProcess(process, 1);
        CloseHandle(process);
    }
    if (readEnd)
        CloseHandle(readEnd);
}

bool ChildProcess::WaitUntil(HANDLE event) {
    HANDLE both[] = {event, process};
    return process && WaitForMultipleObjects(2, both, FALSE, ChildTimeoutMs) == WAIT_OBJECT_0;
}

int ChildProcess::Finish(std::string* output) {
    if (!process)
        return -1;
    std::string out;
    char buf[4096];
    DWORD got = 0;
    while (ReadFile(readEnd, buf, sizeof buf, &got, nullptr) && got > 0)
        out.append(buf, got);
    DWORD code = static_cast<DWORD>(-1);
    if (WaitForSingleObject(process, ChildTimeoutMs) == WAIT_OBJECT_0)
        GetExitCodeProcess(process, &code);
    if (output)
        *output = out;
    return static_cast<int>(code);
}

int RunChild(const std::vector<std::string>& args, std::string* output) {
    return ChildProcess(args).Finish(output);
}

NamedEvent::NamedEvent(const char* purpose) {
    static LONG counter = 0;
    name = std::string("QuorvantisTest") + purpose + std::to_string(GetCurrentProcessId()) + "_" +
           std::to_string(InterlockedIncrement(&counter));
    handle = CreateEventA(nullptr, TRUE, FALSE, name.c_str());
}

NamedEvent::~NamedEvent() {
    CloseHandle(handle);
}

RegionBytes RegionHolderProcess::Pattern(std::uint8_t seed) {
    RegionBytes b;
    for (std::size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<std::uint8_t>(seed + i * 7);
    return b;
}

RegionHolderProcess::RegionHolderProcess(std::uint8_t seed)
    : ready("Ready"), release("Release"),
      child({"--hold-region", std::to_string(seed), ready.name, release.name}) {
    if (!child.WaitUntil(ready.handle))
        ADD_FAILURE() << "the region holder did not get ready";
}

RegionHolderProcess::~RegionHolderProcess() {
    SetEvent(release.handle);
    child.Finish();
}

RegionPollerProcess::RegionPollerProcess()
    : ready("Ready"), stop("Stop"), child({"--poll-region", ready.name, stop.name}) {
    if (!child.WaitUntil(ready.handle))
        ADD_FAILURE() << "the region poller did not get ready";
}

RegionPollerProcess::Seen RegionPollerProcess::Stop(long* polls) {
    SetEvent(stop.handle);
    std::string out;
    EXPECT_EQ(child.Finish(&out), 0);
    Seen seen{};
    // 256 characters per band, '1' where that level was seen; then the poll count.
    std::size_t pos = 0;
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
        HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[3]);
        HANDLE release = OpenEventA(SYNCHRONIZE, FALSE, argv[4]);
        if (!region.valid() || !ready || !release)
            return ExitFailure;
        const RegionBytes pattern =
            RegionHolderProcess::Pattern(static_cast<std::uint8_t>(std::atoi(argv[2])));
        std::memcpy(region.data(), pattern.data(), pattern.size());
        SetEvent(ready);
        WaitForSingleObject(release, ChildTimeoutMs);
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "--poll-region") == 0) {
        RegionHandle region = RegionHandle::Open();
        HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[2]);
        HANDLE stop = OpenEventA(SYNCHRONIZE, FALSE, argv[3]);
        if (!region.valid() || !ready || !stop)
            return ExitFailure;
        static bool seen[BandCount][256];
        const volatile std::uint8_t* bands = region.data() + BandAreaOffset;
        SetEvent(ready);
        long polls = 0;
        do {
            for (int i = 0; i < 1024; ++i, ++polls)
                for (std::size_t b = 0; b < BandCount; ++b)
                    seen[b][bands[b]] = true;
        } while (WaitForSingleObject(stop, 0) == WAIT_TIMEOUT);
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
