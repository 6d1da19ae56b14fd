// bandview: a window that shows the twenty band levels as the display program gets them and,
// when none arrive, says in one sentence what to change. `bandview --diagnose` prints that
// sentence instead and exits 0 when all is well, 1 otherwise.
#include "probes.h"
#include "text.h"
#include "window.h"

#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

const char Usage[] = "usage: bandview [--diagnose]\n"
                     "  --diagnose  print what keeps the levels from arriving, on one line, and\n"
                     "              exit 0 when all is well, 1 otherwise\n";

// A program of the GUI subsystem gets no console: its output goes where it was redirected, or
// else to the console of the program that started it, if there is one.
void AttachOutput() {
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out != nullptr && out != INVALID_HANDLE_VALUE && GetFileType(out) != FILE_TYPE_UNKNOWN) {
        return;
    }
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        const HANDLE console =
            CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (console != INVALID_HANDLE_VALUE) {
            SetStdHandle(STD_OUTPUT_HANDLE, console);
            SetStdHandle(STD_ERROR_HANDLE, console);
        }
    }
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    const Language language = UserLanguage();
    if (__argc == 1) {
        return RunBandViewWindow(instance, show, language);
    }
    AttachOutput();
    const std::wstring arg = __wargv[1];
    if (__argc == 2 && arg == L"--diagnose") {
        const Diagnosis diagnosis = DiagnoseNow(language);
        WriteOut(diagnosis.sentence + "\n");
        return diagnosis.failed ? 1 : 0;
    }
    if (__argc == 2 && (arg == L"-h" || arg == L"--help")) {
        WriteOut(Usage);
        return 0;
    }
    PrintErr("bandview: bad argument: %s\n%s", Utf8FromWide(arg).c_str(), Usage);
    return 2;
}
