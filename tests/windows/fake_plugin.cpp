// DLLs named like plug-ins with one fault each, for the tests of a player's folder scan: those
// a player must list as unusable and skip, and one with another header version, which Winamp
// 5.x does not check (it lists and plays it). CMake builds this file once per fault, with one
// of FAKE_NO_EXPORT, FAKE_NULL_HEADER, FAKE_OTHER_VERSION, FAKE_NO_GETMODULE and FAKE_NO_MODULE
// defined; with FAKE_NO_MODULE the header is sound and getModule offers no module 0, the others
// offer one module that does nothing.
#include "wa2Vis2Unit.h"

namespace {

#if defined(FAKE_NULL_HEADER)
constexpr bool NullHeader = true;
#else
constexpr bool NullHeader = false;
#endif
#if defined(FAKE_OTHER_VERSION)
constexpr int Version = 0x100; // an interface version the player does not speak
#else
constexpr int Version = VisHeaderVersion;
#endif
#if defined(FAKE_NO_GETMODULE)
constexpr bool NoGetModule = true;
#else
constexpr bool NoGetModule = false;
#endif

#if defined(FAKE_NO_MODULE)
constexpr bool NoModule = true;
#else
constexpr bool NoModule = false;
#endif

void Nothing(winampVisModule*) {}
int Fine(winampVisModule*) {
    return 0;
}

winampVisModule Module = {
    "A fake module",
    nullptr, // what the player fills: hwndParent, hDllInstance, sRate, nCh
    nullptr,
    0,
    0,
    25, // latencyMs
    25, // delayMs
    2,  // spectrumNch
    2,  // waveformNch
    {}, // the data
    {},
    Nothing, // Config
    Fine,    // Init
    Fine,    // Render
    Nothing, // Quit
    nullptr,
};

winampVisModule* GetModule(int which) {
    return which == 0 && !NoModule ? &Module : nullptr;
}

winampVisHeader Header = {Version, "A fake plug-in", NoGetModule ? nullptr : GetModule};

} // namespace

#if defined(FAKE_NO_EXPORT)
// A DLL with exports, but not the one a player asks for.
extern "C" __declspec(dllexport) winampVisHeader* notTheHeaderGetter() {
    return &Header;
}
#else
extern "C" __declspec(dllexport) winampVisHeader* winampVisGetHeader() {
    return NullHeader ? nullptr : &Header;
}
#endif
