#include "plugin_harness.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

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
    return ThisProgramDir() + "Quorvantis_vis2.dll";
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

int RunChild(const std::vector<std::string>& args, std::string* output) {
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string command = std::string("\"") + self + "\"";
    for (const auto& a : args)
        command += " " + a;

    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        return -1;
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
    const BOOL started =
        CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    CloseHandle(writeEnd);
    if (!started) {
        CloseHandle(readEnd);
        return -1;
    }
    std::string out;
    char buf[512];
    DWORD got = 0;
    while (ReadFile(readEnd, buf, sizeof buf, &got, nullptr) && got > 0)
        out.append(buf, got);
    CloseHandle(readEnd);
    DWORD code = static_cast<DWORD>(-1);
    if (WaitForSingleObject(pi.hProcess, ChildTimeoutMs) == WAIT_OBJECT_0)
        GetExitCodeProcess(pi.hProcess, &code);
    else
        TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    if (output)
        *output = out;
    return static_cast<int>(code);
}

RegionBytes RegionHolderProcess::Pattern(std::uint8_t seed) {
    RegionBytes b;
    for (std::size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<std::uint8_t>(seed + i * 7);
    return b;
}

RegionHolderProcess::RegionHolderProcess(std::uint8_t seed) {
    const std::string ready = "QuorvantisTestReady" + std::to_string(GetCurrentProcessId());
    const std::string release = "QuorvantisTestRelease" + std::to_string(GetCurrentProcessId());
    HANDLE readyEvent = CreateEventA(nullptr, TRUE, FALSE, ready.c_str());
    this->release = CreateEventA(nullptr, TRUE, FALSE, release.c_str());

    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string command = std::string("\"") + self + "\" --hold-region " + std::to_string(seed) +
                          " " + ready + " " + release;
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                       &pi)) {
        CloseHandle(pi.hThread);
        process = pi.hProcess;
        HANDLE both[] = {readyEvent, process};
        if (WaitForMultipleObjects(2, both, FALSE, ChildTimeoutMs) != WAIT_OBJECT_0)
            ADD_FAILURE() << "the region holder did not get ready";
    } else {
        ADD_FAILURE() << "could not start the region holder: " << GetLastError();
    }
    CloseHandle(readyEvent);
}

RegionHolderProcess::~RegionHolderProcess() {
    SetEvent(release);
    if (process) {
        if (WaitForSingleObject(process, ChildTimeoutMs) != WAIT_OBJECT_0)
            TerminateProcess(process, 1);
        CloseHandle(process);
    }
    CloseHandle(release);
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
        if (!region.valid())
            return ExitFailure;
        const RegionBytes pattern =
            RegionHolderProcess::Pattern(static_cast<std::uint8_t>(std::atoi(argv[2])));
        std::memcpy(region.data(), pattern.data(), pattern.size());
        HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[3]);
        HANDLE release = OpenEventA(SYNCHRONIZE, FALSE, argv[4]);
        if (!ready || !release)
            return ExitFailure;
        SetEvent(ready);
        WaitForSingleObject(release, ChildTimeoutMs);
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
