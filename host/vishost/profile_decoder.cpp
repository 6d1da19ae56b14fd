// The open-source test host that runs plug-ins under Wine: Config, then Init, on the main thread
// at every start (nothing plays until its box is dismissed), sRate and nCh 0 at Init, module 0
// only; Render from the decoding thread once per decoded block of 576 samples, with the
// spectrum of its 1152-point transform, whatever delayMs asks. The decoder runs ahead of the
// playback by its output buffer, so it renders a burst while that fills and then at the pace
// of the playback. On stop no last zeroed frame: the last levels stay.
#include "session.h"

#include "text.h"

#include <cmath>

namespace {

// The output's buffer in decoded blocks. They are rendered at once at the start, while it
// fills; then one each time the playback frees a block (every 13 ms at 44.1 kHz), about four
// more in the first 60 ms: 40 renders then, as this host gives.
constexpr int OutputBufferBlocks = 36;

// Config as this host calls it before every start; vishost plays the user who closes its box.
void ConfigBeforeInit(Session& s) {
    PrintOut("Config: called before Init, as this host does at every start\n");
    PrintOut(ConfigDismissed(s, s.module) ? "Config returned once vishost had dismissed its box\n"
                                          : "Config returned without a box\n");
}

// The input plug-in's decoding thread: each block to the visualization as it is decoded, as
// long as the output buffer has room for it.
DWORD WINAPI DecodingThread(LPVOID param) {
    Session& s = *static_cast<Session*>(param);
    const double blockMs =
        1000.0 * DecoderSpectrum::BlockFrames / s.playlist.sounds.front().source->SampleRate();
    const double bufferMs = OutputBufferBlocks * blockMs;
    Player::Step step;
    for (;;) {
        // Room for one more block once the playback is less than a full buffer behind.
        for (double wait; (wait = s.player.MsAheadOfClock() + blockMs - bufferMs) > 0;) {
            Sleep(static_cast<DWORD>(std::ceil(wait)));
        }
        step = s.player.RenderNextBlock();
        if (step != Player::Step::Rendered) {
            break;
        }
    }
    if (!AskedToStop(s, step)) {
        // Decoding is done; the output plays what it holds, and the last levels stay meanwhile.
        Sleep(static_cast<DWORD>(std::ceil(s.player.MsUntilEnd())));
    }
    return 0;
}

void Play(Session& s) {
    if (!Begin(s, nullptr)) {
        return;
    }
    FillHostMembers(s, 0, 0); // this host leaves sRate and nCh at 0
    ConfigBeforeInit(s);
    if (!CallInit(s, "this host neither renders nor calls Quit")) {
        s.exitCode = 1;
        return;
    }
    s.player.Start();
    RunOnThread(s, DecodingThread, &s);
    s.module->Quit(s.module);
}

} // namespace

const Profile DecoderProfile = {
    "decoder",                                                                  // name
    "the test host under Wine: Config before Init, a Render per decoded block", // summary
    Play,                                                                       // play
    false,                                                                      // quitAfterConfig
    SpectrumKind::Decoder,                                                      // spectrum
    true,                                                                       // firstModuleOnly
    false,                                                                      // playsPlaylists
    HeaderCheck::Strict,                                                        // headerCheck
    false,                                                                      // winampWindow
    false, // sleepsBetweenRenders
};
