// bandview: a window that shows the twenty band levels as the display program gets them and,
// when none arrive, says in one sentence what to change. `bandview --diagnose` prints that
// sentence instead and exits 0 when all is well, 1 otherwise.
#include "probes.h"
#include "text.h"
#include "tool_version.h"
#include "window.h"

#include <windows.h>

#include <string>

namespace {

const char Usage[] = "usage: bandview [--diagnose | --version | --help]\n"
                     "  (no argument)  the window: the twenty levels, and what to change when\n"
                     "                 none arrive\n"
                     "  --diagnose     print what keeps the levels from arriving, on one line,\n"
                     "                 and exit 0 when all is well, 1 otherwise\n"
                     "  --version      print the version\n";

// A program of the GUI subsystem gets no console: its output goes where it was redirected, or
// else to the console of the program that started it, if there is one. False where there is
// neither (started from Explorer or a shortcut): the text then goes into a message box.
bool AttachOutput() {
    const auto usable = [](HANDLE h) {
        return h != nullptr && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN;
    };
    if (usable(GetStdHandle(STD_OUTPUT_HANDLE))) {
        return true;
    }
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        const HANDLE console =
            CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (console != INVALID_HANDLE_VALUE) {
            SetStdHandle(STD_OUTPUT_HANDLE, console);
            SetStdHandle(STD_ERROR_HANDLE, console);
            return true;
        }
    }
    return false;
}

enum class Kind { Information, Warning, Error };

// `text` (UTF-8, ending in a newline) on standard output, or on standard error for an error; in
// a message box where there is no console.
void Tell(bool console, const std::string& text, Kind kind, Language language) {
    if (console) {
        if (kind == Kind::Error) {
            WriteErr(text);
        } else {
            WriteOut(text);
        }
        return;
    }
    const UINT icon = kind == Kind::Error     ? MB_ICONERROR
                      : kind == Kind::Warning ? MB_ICONWARNING
                                              : MB_ICONINFORMATION;
    MessageBoxW(nullptr, WideFromUtf8(text).c_str(), BandViewTitle(language), MB_OK | icon);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    const Language language = UserLanguage();
    if (__argc == 1) {
        return RunBandViewWindow(instance, show, language);
    }
    const bool console = AttachOutput();
    for (int i = 1; i < __argc; ++i) {
        const std::wstring arg = __wargv[i];
        if (arg == L"--diagnose") {
            continue;
        }
        if (arg == L"-h" || arg == L"--help" || arg == L"/?" || arg == L"-?") {
            Tell(console, Usage, Kind::Information, language);
            return 0;
        } else if (arg == L"--version") {
            Tell(console, QUORVANTIS_TOOL_VERSION("bandview"), Kind::Information, language);
            return 0;
        } else {
            const std::string what = Utf8FromWide(arg);
            // In a console one line, as the other tools give it; in a box the usage with it.
            Tell(console,
                 console ? "bandview: unknown argument " + what + "; see bandview --help\n"
                         : (language == Language::Russian ? "Неизвестный аргумент: "
                                                          : "Unknown argument: ") +
                               what + "\n\n" + Usage,
                 Kind::Error, language);
            return 2;
        }
    }
    // Every argument was --diagnose.
    const Diagnosis diagnosis = DiagnoseNow(language);
    Tell(console, diagnosis.Line() + "\n", diagnosis.failed ? Kind::Warning : Kind::Information,
         language);
    return diagnosis.failed ? 1 : 0;
}
