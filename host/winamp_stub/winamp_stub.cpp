// Stands in for the player's program where no real player is at hand (the demo's player folder,
// the tests' ones): the file Winamp.exe in a player's folder, and, while it runs, a process of
// that name. It waits until it is ended, or gives up after a minute so that a test that dies
// leaves nothing behind for long.
#include <windows.h>

namespace {
constexpr DWORD LifetimeMs = 60000;
}

int main() {
    Sleep(LifetimeMs);
    return 0;
}
