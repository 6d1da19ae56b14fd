// vishost: loads a visualization plug-in as a player does and feeds it the spectrum of a sound,
// frame by frame in real time, with the call pattern of one of the players it must run under.
// This file is its command line; the session, the player and each profile have their own.
#include "plugin_folder.h"
#include "session.h"
#include "text.h"

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

std::string Usage() {
    std::string profiles;
    for (const Profile* const* p = Profiles; *p != nullptr; ++p) {
        char line[160];
        std::snprintf(line, sizeof line, "    %-8s %s\n", (*p)->name, (*p)->summary);
        profiles += line;
    }
    return "usage: vishost PLUGIN.dll [OPTIONS]\n"
           "       vishost --plugins FOLDER [--pick N[:M]] [OPTIONS]\n"
           "  --plugins FOLDER  list the plug-ins (vis_*.dll) in FOLDER as a player does;\n"
           "                    --pick N[:M] plays plug-in N of the list (module M, from 0)\n"
           "  --wav FILE        play FILE (default: a built-in signal of ten seconds)\n"
           "  --seconds N       play only the first N seconds\n"
           "  --profile NAME    call the plug-in as a player does (default " +
           std::string(WinampProfile.name) + "):\n" + profiles +
           "  --config          only open the module's configuration and wait until it is closed\n";
}

int UsageError(const char* what, const std::wstring* arg = nullptr) {
    const std::string text = arg != nullptr ? ": " + Utf8FromWide(*arg) : "";
    PrintErr("vishost: %s%s\n%s", what, text.c_str(), Usage().c_str());
    return 2;
}

// "N" or "N:M", N from 1, M from 0.
bool ParsePick(const std::wstring& text, int& pick, int& module) {
    wchar_t* end = nullptr;
    const long n = std::wcstol(text.c_str(), &end, 10);
    long m = 0;
    if (*end == L':') {
        const wchar_t* start = end + 1;
        m = std::wcstol(start, &end, 10);
        if (end == start) {
            return false;
        }
    }
    if (*end != L'\0' || end == text.c_str() || n < 1 || m < 0 || n > 0xFFFF || m > 0xFFFF) {
        return false;
    }
    pick = static_cast<int>(n);
    module = static_cast<int>(m);
    return true;
}

// Returns -1 when the run goes on, else the exit code.
int ParseArgs(int argc, wchar_t** argv, Options& o) {
    o.profile = &WinampProfile;
    for (int i = 1; i < argc; ++i) {
        const std::wstring a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == L"-h" || a == L"--help") {
            WriteOut(Usage());
            return 0;
        } else if (a == L"--wav" && hasValue) {
            o.wav = argv[++i];
        } else if (a == L"--plugins" && hasValue) {
            o.pluginFolder = argv[++i];
        } else if (a == L"--pick" && hasValue) {
            const std::wstring pick = argv[++i];
            if (!ParsePick(pick, o.pick, o.module)) {
                return UsageError("--pick needs N or N:M (plug-in N from 1, module M from 0)",
                                  &pick);
            }
        } else if (a == L"--seconds" && hasValue) {
            const std::wstring seconds = argv[++i];
            wchar_t* end = nullptr;
            o.seconds = std::wcstod(seconds.c_str(), &end);
            if (*end != L'\0' || !(o.seconds > 0)) {
                return UsageError("--seconds needs a positive number", &seconds);
            }
        } else if (a == L"--profile" && hasValue) {
            const std::string name = Utf8FromWide(argv[++i]);
            o.profile = nullptr;
            for (const Profile* const* p = Profiles; *p != nullptr; ++p) {
                if (name == (*p)->name) {
                    o.profile = *p;
                }
            }
            if (o.profile == nullptr) {
                const std::wstring arg = argv[i];
                return UsageError("unknown profile", &arg);
            }
        } else if (a == L"--config") {
            o.config = true;
        } else if (a.rfind(L"--", 0) == 0) {
            const bool takesValue = a == L"--wav" || a == L"--seconds" || a == L"--profile" ||
                                    a == L"--plugins" || a == L"--pick";
            return UsageError(takesValue ? "missing value" : "unknown option", &a);
        } else if (o.plugin.empty() && o.pluginFolder.empty()) {
            o.plugin = a;
        } else {
            return UsageError("more than one plug-in", &a);
        }
    }
    if (!o.plugin.empty() && !o.pluginFolder.empty()) {
        return UsageError("a plug-in and --plugins: give one of them");
    }
    if (o.plugin.empty() && o.pluginFolder.empty()) {
        return UsageError("no plug-in given");
    }
    if (o.pick != 0 && o.pluginFolder.empty()) {
        return UsageError("--pick picks from --plugins FOLDER");
    }
    return -1;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    Options options;
    int exitCode = ParseArgs(argc, argv, options);
    if (exitCode < 0 && !options.pluginFolder.empty()) {
        exitCode =
            PickFromFolder(options.pluginFolder, options.pick, options.module, options.plugin);
    }
    if (exitCode >= 0) {
        return exitCode;
    }
    Sound sound;
    std::string error;
    if (!OpenSound(options.wav, sound, error)) {
        PrintErr("vishost: %s: %s\n", Utf8FromWide(options.wav).c_str(), error.c_str());
        return 1;
    }
    for (const std::string& warning : sound.warnings) {
        PrintErr("vishost: %s: warning: %s\n", Utf8FromWide(options.wav).c_str(), warning.c_str());
    }
    PrintOut("Sound: %s\n", sound.description.c_str());
    return RunPlugin(options, sound);
}
