// vishost: loads a visualization plug-in as a player does and feeds it the spectrum of a sound,
// frame by frame in real time, with the call pattern of one of the players it must run under.
// This file is its command line; the session, the player and each profile have their own.
#include "chosen_plugin.h"
#include "plugin_folder.h"
#include "program_folder.h"
#include "session.h"
#include "text.h"
#include "tool_version.h"

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

// Numbers of seconds the options take: up to a day.
constexpr double MaxSeconds = 86400.0;
// The longest tick --tick takes: Windows runs its timer at 64 Hz (15.625 ms) at the slowest,
// so anything much longer is a typing error.
constexpr double MaxTickMs = 100.0;

// The profile list comes from the Profiles table, which ends with a null pointer, so a profile
// added there shows up here as well. snprintf cuts a summary that would overrun the line's 160
// characters, and its newline with it.
std::string Usage() {
    std::string profiles;
    for (const Profile* const* p = Profiles; *p != nullptr; ++p) {
        char line[160];
        std::snprintf(line, sizeof line, "    %-8s %s\n", (*p)->name, (*p)->summary);
        profiles += line;
    }
    return "usage: vishost PLUGIN.dll [OPTIONS]\n"
           "       vishost --plugins FOLDER [--pick N[:M]] [OPTIONS]\n"
           "       vishost --player FOLDER [OPTIONS]\n"
           "  --plugins FOLDER  list FOLDER's visualization plug-ins as Winamp 5.x does;\n"
           "                    --pick N[:M] plays plug-in N of the list (module M, from 0)\n"
           "  --player FOLDER   play into the plug-in that the Winamp in FOLDER starts on play\n"
           "  --wav FILE        play FILE; again for a playlist (default: a built-in signal)\n"
           "  --seconds N       play only the first N seconds\n"
           "  --profile NAME    call the plug-in as a player does (default " +
           std::string(WinampProfile.name) + "):\n" + profiles +
           "  --pause AT:FOR    winamp: pause at AT seconds for FOR seconds\n"
           "  --config-at S     winamp: open Config as Preferences do, at S seconds\n"
           "  --stopped S       winamp: stay stopped S seconds after the playlist, then exit\n"
           "  --tick MS         winamp, wrapper: end each Sleep(delayMs) on the system timer's\n"
           "                    tick, MS apart: 15.625 as on a stock Windows, 1 once a program\n"
           "                    has raised the timer's rate (default: Sleep as this system\n"
           "                    gives it)\n"
           "  --config          only open the module's configuration and wait until it is closed\n"
           "  --version         print the version\n";
}

// One line: what is wrong, and where the whole usage is.
int UsageError(const std::string& what) {
    // The text goes in as an argument, not as the format, because it can hold what the user typed,
    // percent signs included. Exit code 2 marks a wrong command line; a sound that does not open
    // ends with 1.
    PrintErr("vishost: %s; see vishost --help\n", what.c_str());
    return 2;
}

// A number of seconds: > 0 (or >= 0 where `zeroToo`), at most a day.
bool ParseSeconds(const wchar_t* text, bool zeroToo, double& seconds) {
    wchar_t* end = nullptr;
    seconds = std::wcstod(text, &end);
    // An `end` still at the start means no number was read, and anything left behind it refuses
    // texts such as "5s". NaN fails the comparisons and infinity fails the upper limit. `seconds`
    // is overwritten even when the text is refused, so callers must look at the result first.
    return end != text && *end == L'\0' && (zeroToo ? seconds >= 0 : seconds > 0) &&
           seconds <= MaxSeconds;
}

// "N" or "N:M", N from 1, M from 0.
bool ParsePick(const std::wstring& text, int& pick, int& module) {
    wchar_t* end = nullptr;
    // "3:2" gives plug-in 3 and module 2, and "3" alone gives module 0. For "3:" the second wcstol
    // reads no digits and leaves `end` at `start`, which is refused rather than taken as module 0.
    const long n = std::wcstol(text.c_str(), &end, 10);
    long m = 0;
    if (*end == L':') {
        const wchar_t* start = end + 1;
        m = std::wcstol(start, &end, 10);
        if (end == start) {
            return false;
        }
    }
    // wcstol returns the largest long for a number too big to hold, so the upper limits refuse
    // overflowing input too. `pick` and `module` are written only after all tests have passed.
    if (*end != L'\0' || end == text.c_str() || n < 1 || m < 0 || n > 0xFFFF || m > 0xFFFF) {
        return false;
    }
    pick = static_cast<int>(n);
    module = static_cast<int>(m);
    return true;
}

// "AT:FOR", seconds both; AT from 0, FOR above 0.
bool ParsePause(const std::wstring& text, double& at, double& length) {
    // Splits at the first colon: "2:1.5" pauses at 2 for 1.5 seconds. A second colon stays in the
    // right half, where ParseSeconds refuses it as trailing text.
    const std::size_t colon = text.find(L':');
    return colon != std::wstring::npos && ParseSeconds(text.substr(0, colon).c_str(), true, at) &&
           ParseSeconds(text.substr(colon + 1).c_str(), false, length);
}

// ParseArgs relies on this list to check for a missing value in one place. An option that reads
// argv[++i] must be listed here, or as the last argument it would read the null pointer that ends
// argv.
bool TakesValue(const std::wstring& a) {
    for (const wchar_t* option :
         {L"--wav", L"--seconds", L"--profile", L"--plugins", L"--pick", L"--player", L"--pause",
          L"--config-at", L"--stopped", L"--tick"}) {
        if (a == option) {
            return true;
        }
    }
    return false;
}

// Returns -1 when the run goes on, else the exit code.
int ParseArgs(int argc, wchar_t** argv, Options& o) {
    o.profile = &WinampProfile;
    for (int i = 1; i < argc; ++i) {
        const std::wstring a = argv[i];
        // Help and version end the parse at once with exit code 0, so arguments after them are not
        // looked at, while a mistake before them is still reported.
        if (a == L"-h" || a == L"--help" || a == L"/?" || a == L"-?") {
            WriteOut(Usage());
            return 0;
        }
        if (a == L"--version") {
            WriteOut(QUORVANTIS_TOOL_VERSION("vishost"));
            return 0;
        }
        // Has to come before the branches below, which step `i` onto the value without a check of
        // their own.
        if (TakesValue(a) && i + 1 >= argc) {
            return UsageError(Utf8FromWide(a) + " needs a value");
        }
        if (a == L"--wav") {
            o.wavs.push_back(argv[++i]);
        } else if (a == L"--plugins") {
            o.pluginFolder = argv[++i];
        } else if (a == L"--player") {
            o.playerFolder = argv[++i];
        } else if (a == L"--pick") {
            const std::wstring pick = argv[++i];
            if (!ParsePick(pick, o.pick, o.module)) {
                return UsageError("--pick " + Utf8FromWide(pick) +
                                  ": give N or N:M (plug-in N of the list from 1, module M "
                                  "from 0)");
            }
        } else if (a == L"--seconds") {
            if (!ParseSeconds(argv[++i], false, o.seconds)) {
                // The condition has already moved `i` on, so argv[i] is now the value and no
                // longer the option's name.
                return UsageError("--seconds " + Utf8FromWide(argv[i]) +
                                  ": give a number of seconds above 0");
            }
        } else if (a == L"--pause") {
            if (!ParsePause(argv[++i], o.pauseAt, o.pauseFor)) {
                return UsageError("--pause " + Utf8FromWide(argv[i]) +
                                  ": give AT:FOR, the seconds to pause at (0 or more) and "
                                  "for (above 0), e.g. 2:1.5");
            }
        } else if (a == L"--config-at") {
            if (!ParseSeconds(argv[++i], true, o.configAt)) {
                return UsageError("--config-at " + Utf8FromWide(argv[i]) +
                                  ": give the seconds into the playlist, 0 or more");
            }
        } else if (a == L"--stopped") {
            if (!ParseSeconds(argv[++i], true, o.stoppedSeconds)) {
                return UsageError("--stopped " + Utf8FromWide(argv[i]) +
                                  ": give a number of seconds, 0 or more");
            }
        } else if (a == L"--tick") {
            // ParseSeconds serves here as a plain number parser: the value is in milliseconds, and
            // its own limit of a day is far looser than MaxTickMs, hence the second test.
            if (!ParseSeconds(argv[++i], false, o.tickMs) || o.tickMs > MaxTickMs) {
                return UsageError("--tick " + Utf8FromWide(argv[i]) +
                                  ": give the system timer's tick in ms, above 0 and at most " +
                                  std::to_string(static_cast<int>(MaxTickMs)) +
                                  " (15.625 on a stock Windows)");
            }
        } else if (a == L"--profile") {
            const std::string name = Utf8FromWide(argv[++i]);
            // Cleared so that a name that matches no profile can be told from the default set at
            // the top. The loop runs through the whole table even after a match, as it also
            // gathers the names for the message.
            o.profile = nullptr;
            std::string names;
            for (const Profile* const* p = Profiles; *p != nullptr; ++p) {
                if (name == (*p)->name) {
                    o.profile = *p;
                }
                names += std::string(names.empty() ? "" : ", ") + (*p)->name;
            }
            if (o.profile == nullptr) {
                return UsageError("--profile " + name + ": no such profile; give one of " + names);
            }
        } else if (a == L"--config") {
            o.config = true;
        } else if (a.rfind(L"--", 0) == 0 || (a.rfind(L"-", 0) == 0 && a.size() > 1)) {
            // A lone "-" does not get here: it is taken as the plug-in's name. A mistyped option
            // is refused, so it cannot pass for a plug-in.
            return UsageError("unknown option " + Utf8FromWide(a));
        } else if (o.plugin.empty()) {
            o.plugin = a;
        } else {
            return UsageError("more than one plug-in: " + Utf8FromWide(o.plugin) + " and " +
                              Utf8FromWide(a));
        }
    }
    // Each test counts as 0 or 1, so the sum is the number of sources given. An empty folder
    // argument counts as none.
    const int sources = !o.plugin.empty() + !o.pluginFolder.empty() + !o.playerFolder.empty();
    if (sources == 0) {
        return UsageError("no plug-in given: give PLUGIN.dll, --plugins FOLDER or --player "
                          "FOLDER");
    }
    if (sources > 1) {
        return UsageError("give one of PLUGIN.dll, --plugins FOLDER and --player FOLDER");
    }
    // 0 stands for no --pick, since ParsePick lets no number below 1 through.
    if (o.pick != 0 && o.pluginFolder.empty()) {
        return UsageError("--pick picks from the list of --plugins FOLDER");
    }
    if (!o.playerFolder.empty() && o.profile != &WinampProfile) {
        return UsageError("--player starts the plug-in as Winamp does: it takes no other "
                          "--profile");
    }
    // The times to pause or configure at may be 0, so a negative value means the option was not
    // given. For --stopped, 0 asks for no extra time and counts the same as leaving it out.
    const bool playlistOptions =
        o.wavs.size() > 1 || o.pauseAt >= 0 || o.configAt >= 0 || o.stoppedSeconds > 0;
    if (playlistOptions && !o.profile->playsPlaylists) {
        return UsageError(std::string("the ") + o.profile->name +
                          " profile plays one sound: several --wav, --pause, --config-at and "
                          "--stopped are the winamp profile's");
    }
    if (o.tickMs > 0 && !o.profile->sleepsBetweenRenders) {
        return UsageError(std::string("the ") + o.profile->name +
                          " profile sleeps no delayMs between renders: --tick is the winamp and "
                          "wrapper profiles'");
    }
    // These are checked after the profile's own limits, so --config with --pause under a one-sound
    // profile is answered with the profile's message.
    if (o.config && (!o.wavs.empty() || o.seconds > 0 || playlistOptions)) {
        return UsageError("--config only opens the configuration: it plays nothing, so it "
                          "takes no --wav, --seconds, --pause, --config-at or --stopped");
    }
    return -1;
}

// Where in the playlist an option points: it must lie within it.
int OutsideThePlaylist(const char* option, double seconds, const Playlist& playlist) {
    const double ms = playlist.Ms();
    // The end itself is outside: with a playlist of 10 s, 9.9 passes and 10 is refused, as nothing
    // plays at that moment. A negative time means the option was not given and passes.
    if (seconds >= 0 && 1000 * seconds >= ms) {
        PrintErr("vishost: %s %g: the playlist plays %.2f s; give a time within it\n", option,
                 seconds, ms / 1000);
        return 2;
    }
    return -1;
}

} // namespace

// Each step returns -1 to go on or an exit code from 0 up, which ends the run there. The order
// matters: the arguments first, then the folder's list, the sounds, the times that depend on their
// length, and the player's settings last before the plug-in runs.
int wmain(int argc, wchar_t** argv) {
    Options options;
    int exitCode = ParseArgs(argc, argv, options);
    if (exitCode >= 0) {
        return exitCode;
    }
    if (!options.pluginFolder.empty()) {
        // The plug-in's path is still empty here, because ParseArgs lets only one source through;
        // the call gets it by reference together with the module.
        exitCode =
            PickFromFolder(options.pluginFolder, options.pick, options.module, options.plugin);
        if (exitCode >= 0) {
            return exitCode;
        }
    }
    // The sounds first: a file that does not play never reaches the plug-in.
    Playlist playlist;
    // Without --wav, a single empty path goes through the same loop and stands for the built-in
    // signal.
    const std::vector<std::wstring> paths =
        options.wavs.empty() ? std::vector<std::wstring>{L""} : options.wavs;
    for (const std::wstring& path : paths) {
        Sound sound;
        std::string error;
        if (!OpenSound(path, sound, error)) {
            PrintErr("vishost: %s: %s\n", Utf8FromWide(FullPathOf(path)).c_str(), error.c_str());
            return 1;
        }
        // The sound is moved into the playlist, so `sound` must not be used after this; each turn
        // of the loop makes a new one.
        playlist.sounds.push_back(std::move(sound));
    }
    if (options.seconds > 0 && !options.config) {
        // Cut before the times are checked below, so they are held against what will really play:
        // --seconds 5 with --pause 6 is refused even for a sound of 10 s. A length beyond the end
        // only brings a message, and the run goes on.
        playlist.CutTo(options.seconds);
        if (1000 * options.seconds > playlist.WholeMs()) {
            PrintErr("vishost: --seconds %g: the %s only %.2f s long; it plays to its end\n",
                     options.seconds, paths.size() > 1 ? "playlist is" : "sound is",
                     playlist.WholeMs() / 1000);
        }
    }
    // The second check runs only if the first returned -1, so exitCode holds the code of the first
    // option that lies outside and one message is printed.
    if ((exitCode = OutsideThePlaylist("--pause", options.pauseAt, playlist)) >= 0 ||
        (exitCode = OutsideThePlaylist("--config-at", options.configAt, playlist)) >= 0) {
        return exitCode;
    }
    // Fills in the plug-in, the module and the player's setup that RunPlugin needs, so it must
    // come before that call.
    if (!options.playerFolder.empty() && (exitCode = FindChosenPlugin(options)) >= 0) {
        return exitCode;
    }
    return RunPlugin(options, playlist);
}
