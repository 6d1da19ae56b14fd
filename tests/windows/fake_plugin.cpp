// DLLs named like plug-ins that a player must list as unusable and skip, one fault each, for
// the tests of a player's folder scan. CMake builds this file once per fault, with one of
// FAKE_NO_EXPORT, FAKE_NULL_HEADER, FAKE_OTHER_VERSION, FAKE_NO_GETMODULE and FAKE_NO_MODULE
// defined; with FAKE_NO_MODULE the header is sound and getModule offers no module 0.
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

winampVisModule* NoModule(int) {
    return nullptr;
}

winampVisHeader Header = {Version, "A fake plug-in", NoGetModule ? nullptr : NoModule};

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
