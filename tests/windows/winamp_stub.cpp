// Stands in for the player's program in the installer's tests: the file Winamp.exe in a player's
// folder, and, while it runs, a process of that name. It waits until the test ends it, or gives
// up after a minute so that a test that dies leaves nothing behind for long.
#include <windows.h>

namespace {
constexpr DWORD LifetimeMs = 60000;
}

int main() {
    Sleep(LifetimeMs);
    return 0;
}
