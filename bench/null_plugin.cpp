// A plug-in whose Render does nothing, built with the DLL's own flags: render_bench subtracts
// its figure, the cost of being called at all, from the others'.
#include "wa2Vis2Unit.h"

namespace {

void NullConfig(winampVisModule*) {}
int NullInit(winampVisModule*) {
    return 0;
}
int NullRender(winampVisModule*) {
    return 0;
}
void NullQuit(winampVisModule*) {}

winampVisModule* NullGetModule(int which);

// On a page of its own, as the DLL's record is: the bench writes a frame into it as into the
// DLL's.
[[gnu::section(".vismod")]] constinit winampVisModule Module = {
    "Does nothing", nullptr,  nullptr,    0,        0,       25, 25, 2, 2, {}, {},
    NullConfig,     NullInit, NullRender, NullQuit, nullptr,
};

constinit winampVisHeader Header = {VisHeaderVersion, "render_bench: does nothing", NullGetModule};

winampVisModule* NullGetModule(int which) {
    return which == 0 ? &Module : nullptr;
}

} // namespace

extern "C" winampVisHeader* winampVisGetHeader() {
    return &Header;
}
