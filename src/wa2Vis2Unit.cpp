// The plug-in: the records the player reads, the callbacks it calls, and the shared region.
// Built with no C runtime: nothing here may need one (no static constructors, no exceptions).
#include "wa2Vis2Unit.h"

#include "Quorvantis_vis2_version.h"
#include "band_reduction.h"

// The notice is UTF-16 and shown through MessageBoxW, so that it reads as Cyrillic whatever
// the system's ANSI code page.
#define NOTICE_PARAGRAPH_BREAK L"\r\r" // the player's message box shows CR CR as an empty line

namespace {

// ---- the shared region ------------------------------------------------------------------

// Both are null unless an opening holds a mapping with a view of the whole region.
HANDLE MappingHandle = nullptr;
SharedRegionLayout* BandView = nullptr;

// The reduction path VisInit chose: SSE2 where the processor has it and the system saves its
// registers, the scalar path otherwise.
ReductionPath ChosenPath = ReductionPath::Scalar;

void CloseSharedRegion() {
    if (BandView)
        UnmapViewOfFile(BandView);
    if (MappingHandle)
        CloseHandle(MappingHandle);
    BandView = nullptr;
    MappingHandle = nullptr;
}

// 0 with a writable view of the region, 1 otherwise. Creates the region (zeros) or opens the
// one that exists, whatever size its creator gave it, and writes nothing into it.
int OpenSharedRegion() {
    CloseSharedRegion(); // a second Init must not leak the first opening
    MappingHandle = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                       SharedRegionSize, SharedRegionName);
    if (!MappingHandle)
        return 1;
    BandView = static_cast<SharedRegionLayout*>(
        MapViewOfFile(MappingHandle, FILE_MAP_WRITE, 0, 0, SharedRegionSize));
    if (!BandView) {
        // Winamp calls no Quit after a failed Init: a handle kept here would never be closed.
        CloseSharedRegion();
        return 1;
    }
    return 0;
}

// ---- the reduction path -----------------------------------------------------------------

using ProcessorFeatureQuery = BOOL(WINAPI*)(DWORD feature);

// Whether SSE2 instructions may run: the processor has them and the system saves the SSE
// registers (CPUID alone cannot tell the second; without it an SSE2 instruction faults).
// Looked up rather than imported: the oldest systems the player ran on lack the function, and
// an import of it would keep the DLL from loading there.
bool SystemRunsSse2() {
    const HMODULE kernel = GetModuleHandleA("KERNEL32.DLL");
    const auto query = reinterpret_cast<ProcessorFeatureQuery>(reinterpret_cast<void*>(
        kernel ? GetProcAddress(kernel, "IsProcessorFeaturePresent") : nullptr));
    return query && query(PF_XMMI64_INSTRUCTIONS_AVAILABLE);
}

// Asked in every build, so that the build without the SSE2 path makes the same calls and is
// the plug-in as a processor without SSE2 runs it.
void ChoosePath() {
    ChosenPath = ChooseReductionPath(SystemRunsSse2());
}

// ---- the callbacks ----------------------------------------------------------------------

void VisConfig(winampVisModule*) {
    static const wchar_t Caption[] = L"Конфигурация";
    // One line of source per paragraph or option (clang-format would break the Cyrillic ones).
    // clang-format off
    static const wchar_t Text[] =
        L"Конфигурация данного плугина не требуется." NOTICE_PARAGRAPH_BREAK
        L"В настройках WinAmp-а на закладке Plug-ins можно поставить отметку "
        L"\"Autoexecute visualization plug-in on play\" и убрать отметку "
        L"\"Disable builtin visualization when visualization plug-in active\"" NOTICE_PARAGRAPH_BREAK
        L"Quorvantis_vis2 " QUORVANTIS_VERSION_STRING ": уровни спектра для дисплея Quorvantis.";
    // clang-format on
    MessageBoxW(nullptr, Text, Caption, MB_OK);
}

int VisInit(winampVisModule*) {
    ChoosePath();
    return OpenSharedRegion();
}

int VisRender(winampVisModule* module) {
    // Players do call Render with no open region (before Init, after a failed Init, after
    // Quit): then there is nowhere to write.
    SharedRegionLayout* const view = BandView;
    if (view)
        ReduceSpectrum(module->spectrumData, view->bands, ChosenPath);
    return 0; // keep running
}

void VisQuit(winampVisModule*) {
    CloseSharedRegion();
}

// ---- the records ------------------------------------------------------------------------

winampVisModule* VisGetModule(int which);

// The display program is fed forty times a second; the player computes frames that far ahead.
constexpr int FrameIntervalMs = 25;
constexpr int BothChannels = static_cast<int>(SpectrumChannels);

// The record gets a section, and so a page, of its own. A load whose address agrees in its
// low 12 bits with a store still in flight waits for that store: with the record at page
// offset 0, the bins that Render reads last never agree with the band bytes it has just
// written at page offset 292 of the region's view.
[[gnu::section(".vismod")]] constinit winampVisModule Module = {
    "Spectrum/Wave Analyzer", // description
    nullptr,                  // hwndParent: the player's
    nullptr,                  // hDllInstance: the player's
    0,                        // sRate: the player's
    0,                        // nCh: the player's
    FrameIntervalMs,          // latencyMs
    FrameIntervalMs,          // delayMs: one Render every 25 ms
    BothChannels,             // spectrumNch
    BothChannels,             // waveformNch: asked for, though the waveform is never read
    {},                       // spectrumData: filled by the player before each Render
    {},                       // waveformData
    VisConfig,
    VisInit,
    VisRender,
    VisQuit,
    nullptr, // userData
};

constinit winampVisHeader Header = {
    VisHeaderVersion,
    "Quorvantis vis-plugin for WinAmp2",
    VisGetModule,
};

winampVisModule* VisGetModule(int which) {
    return which == 0 ? &Module : nullptr;
}

} // namespace

extern "C" winampVisHeader* winampVisGetHeader() {
    return &Header;
}
