// What the installer and its uninstaller take for a large winamp.ini, through ini_helper.dll's
// functions as the script calls them: the plug-in chosen (ChooseInSettings) and the choice given
// back (TakeBack), beside the time it takes to read the same file whole with one ReadFile; and
// the most memory each step held beyond what the process had before it, against the file's size
// (each step in a process of its own, since Windows keeps one peak for a process's life). On a
// file of the player's own kind: its [Winamp] first, then sections of a few keys each. Figures
// only.
//
//   settings_edit_bench [--megabytes N]   (50 by default)
#include "child_process.h"
#include "nsis_plugin_call.h"
#include "program_folder.h"
#include "test_files.h"
#include "text.h"

#include <windows.h>

#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A registry key of the benchmark's own, where the record of the choice goes.
const wchar_t RecordKey[] = L"Software\\Quorvantis settings benchmark";
constexpr DWORD StepTimeoutMs = 30 * 60 * 1000;

std::string PlayerFile(std::size_t size) {
    std::string ini = "[Winamp]\r\nutf8=1\r\nskin=Big Bento\r\nvisplugin_name=vis_milk2.dll\r\n"
                      "visplugin_num=0\r\ndisvis=1\r\n\r\n";
    ini.reserve(size + 256);
    for (int i = 0; ini.size() < size; ++i) {
        ini += "[gen_plugin_" + std::to_string(i) +
               "]\r\nwindow_x=120\r\nwindow_y=340\r\ntitle=a value of some length\r\n\r\n";
    }
    return ini;
}

// The memory the process holds now, and the most it has held: its working set (Wine keeps no
// peak of its private bytes, but one of its working set).
std::size_t Memory() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters.WorkingSetSize;
}
std::size_t PeakMemory() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters.PeakWorkingSetSize;
}

bool ReadWhole(const fs::path& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    LARGE_INTEGER size{};
    if (file == INVALID_HANDLE_VALUE || !GetFileSizeEx(file, &size)) {
        return false;
    }
    std::vector<char> bytes(static_cast<std::size_t>(size.QuadPart));
    DWORD got = 0;
    const bool read =
        ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) &&
        got == bytes.size();
    CloseHandle(file);
    return read;
}

// One step in this process: "read", "choose" or "give"; prints its seconds and the most memory
// it held beyond what the process had before it.
int RunStep(const std::string& step, const fs::path& ini) {
    NsisPluginCall helper(ThisProgramFolder() + L"nsis\\ini_helper.dll");
    if (!helper.loaded()) {
        std::fprintf(stderr, "settings_edit_bench: no ini_helper.dll in bin/nsis\n");
        return 1;
    }
    const std::size_t before = Memory();
    const auto start = std::chrono::steady_clock::now();
    bool ok = false;
    if (step == "read") {
        ok = ReadWhole(ini);
    } else if (step == "choose") {
        const auto results = helper.Call("ChooseInSettings", {ini.wstring(), RecordKey});
        ok = !results.empty() && results[0] == L"0";
    } else if (step == "give") {
        const auto results = helper.Call("TakeBack", {RecordKey, ini.parent_path().wstring()});
        ok = !results.empty() && results[0] == L"0";
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%d %.3f %zu\n", ok ? 1 : 0, seconds, PeakMemory() - before);
    return ok ? 0 : 1;
}

struct Step {
    bool ok = false;
    double seconds = 0;
    double memory = 0; // bytes
};

Step Measure(const char* name, const fs::path& ini) {
    const std::wstring self = ThisProgramFolder() + L"settings_edit_bench.exe";
    ChildProcess child(CommandLine({self, L"--step", WideFromUtf8(name), ini.wstring()}));
    const int code = child.Wait(StepTimeoutMs);
    Step step;
    int ok = 0;
    std::size_t memory = 0;
    if (std::sscanf(child.Output().c_str(), "%d %lf %zu", &ok, &step.seconds, &memory) == 3) {
        step.ok = code == 0 && ok == 1;
        step.memory = static_cast<double>(memory);
    }
    return step;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--step") == 0) {
        return RunStep(argv[2], fs::path(WideFromUtf8(argv[3])));
    }
    std::size_t megabytes = 50;
    if (argc == 3 && std::strcmp(argv[1], "--megabytes") == 0) {
        megabytes = static_cast<std::size_t>(std::atoi(argv[2]));
    }
    const testfiles::TempFolder temp(L"settings benchmark");
    const fs::path ini = temp / L"Winamp.ini";
    if (!testfiles::WriteFileBytes(ini, PlayerFile(megabytes * 1024 * 1024))) {
        std::fprintf(stderr, "settings_edit_bench: cannot write %s\n",
                     testfiles::Utf8(ini).c_str());
        return 1;
    }
    const double size = static_cast<double>(fs::file_size(ini));
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, RecordKey);
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, RecordKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                    nullptr);
    RegCloseKey(key);

    const Step read = Measure("read", ini);
    const Step choose = Measure("choose", ini);
    const Step give = Measure("give", ini);
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, RecordKey);

    std::printf("  winamp.ini of %.1f MiB\n", size / (1024 * 1024));
    const struct {
        const char* name;
        const Step& step;
    } rows[] = {{"read whole, one ReadFile", read},
                {"the plug-in chosen (install)", choose},
                {"the choice given back (uninstall)", give}};
    for (const auto& row : rows) {
        if (!row.step.ok) {
            std::printf("  %-34s FAILED\n", row.name);
            continue;
        }
        std::printf("  %-34s %7.2f s (%5.2fx the read), at most %.2fx the file in memory\n",
                    row.name, row.step.seconds, row.step.seconds / read.seconds,
                    row.step.memory / size);
    }
    return read.ok && choose.ok && give.ok ? 0 : 1;
}
