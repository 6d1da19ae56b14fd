// Winamp 5.x: header, module, Init, Render and Quit on one plug-in thread with a message pump,
// a Sleep(delayMs) after each Render; after a failed Init neither Render nor Quit.
#include "session.h"

namespace {

DWORD WINAPI PluginThread(LPVOID param) {
    Session& s = *static_cast<Session*>(param);
    s.module = s.header->getModule(s.moduleIndex); // asked again on this thread, as Winamp does
    FillHostMembers(s, s.sound.source->SampleRate(), s.sound.channels);
    if (!CallInit(s, "Winamp neither renders nor calls Quit")) {
        s.exitCode = 1;
        return 0;
    }
    s.player.Start();
    Player::Step step;
    for (;;) {
        PumpMessages();
        step = s.player.RenderAtClock();
        if (step != Player::Step::Rendered) {
            break;
        }
        Sleep(s.delayMs);
    }
    Finish(s, step);
    s.module->Quit(s.module);
    return 0;
}

void Play(Session& s) {
    RunOnThread(PluginThread, &s);
}

} // namespace

const Profile WinampProfile = {
    "winamp",
    "Winamp 5.x: one thread, Sleep(delayMs) after each Render, zeroed last frame",
    Play,
    false,
    SpectrumKind::Winamp5,
    false};
