// The shipped DLL takes the reduction path its system tells it to. Its one question, the lookup
// of IsProcessorFeaturePresent through GetProcAddress, is answered here: the DLL's import of
// GetProcAddress is patched to a stand-in that gives a function saying yes or no, or none at
// all (as the oldest systems have none). The first byte of ReduceSpectrumSse2, whose address
// the link map gives, is a breakpoint that tells whether Render entered the SSE2 path.
#include "plugin_harness.h"
#include "program_folder.h"
#include "text.h"

#include <cstring>
#include <fstream>
#include <regex>
#include <string>

namespace {

// What the stand-in answers.
enum class System { HasSse2, LacksSse2, LacksTheQuery };

System g_system = System::HasSse2;
bool g_asked = false; // the DLL looked up IsProcessorFeaturePresent
DWORD g_feature = 0;  // and asked it about this feature
FARPROC(WINAPI* g_realGetProcAddress)(HMODULE, LPCSTR) = nullptr;

BOOL WINAPI FeatureQuery(DWORD feature) {
    g_feature = feature;
    return g_system == System::HasSse2 && feature == PF_XMMI64_INSTRUCTIONS_AVAILABLE;
}

FARPROC WINAPI StandInGetProcAddress(HMODULE module, LPCSTR name) {
    // A name, not an ordinal (whose high word is zero).
    if (reinterpret_cast<ULONG_PTR>(name) >> 16 != 0 &&
        std::strcmp(name, "IsProcessorFeaturePresent") == 0) {
        g_asked = true;
        if (g_system == System::LacksTheQuery) {
            SetLastError(ERROR_PROC_NOT_FOUND);
            return nullptr;
        }
        return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(FeatureQuery));
    }
    return g_realGetProcAddress(module, name);
}

// The slot of the DLL's import address table that holds KERNEL32's `function`; null if none.
FARPROC* ImportSlot(HMODULE dll, const char* function) {
    auto* base = reinterpret_cast<const char*>(dll);
    auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress);
         d->Name != 0; ++d) {
        if (lstrcmpiA(base + d->Name, "KERNEL32.dll") != 0)
            continue;
        auto* names = reinterpret_cast<const IMAGE_THUNK_DATA32*>(base + d->OriginalFirstThunk);
        auto* slots = reinterpret_cast<FARPROC*>(const_cast<char*>(base) + d->FirstThunk);
        for (std::size_t i = 0; names[i].u1.AddressOfData != 0; ++i) {
            auto* byName =
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names[i].u1.AddressOfData);
            if (!IMAGE_SNAP_BY_ORDINAL32(names[i].u1.Ordinal) &&
                std::strcmp(reinterpret_cast<const char*>(byName->Name), function) == 0)
                return &slots[i];
        }
    }
    return nullptr;
}

// Writes `value` over `at` in a page the loader made read-only.
template <class T> void Overwrite(T* at, T value) {
    DWORD old = 0;
    VirtualProtect(at, sizeof value, PAGE_EXECUTE_READWRITE, &old);
    std::memcpy(at, &value, sizeof value);
    VirtualProtect(at, sizeof value, old, &old);
    FlushInstructionCache(GetCurrentProcess(), at, sizeof value);
}

// ReduceSpectrumSse2's offset from the image's base, from the link map beside the build
// (build/mingw32/src/Quorvantis_vis2.map); 0 if it is not there.
DWORD Sse2PathOffset() {
    std::ifstream map(Utf8FromWide(ThisProgramFolder()) + QUORVANTIS_PLUGIN_MAP_FROM_BIN);
    const std::regex base(R"(^\s+(0x[0-9a-f]+)\s+__image_base__ = )");
    const std::regex function(R"(^\s+(0x[0-9a-f]+)\s+ReduceSpectrumSse2\()");
    unsigned long imageBase = 0, address = 0;
    std::smatch m;
    for (std::string line; std::getline(map, line);) {
        if (std::regex_search(line, m, base))
            imageBase = std::stoul(m[1], nullptr, 16);
        else if (std::regex_search(line, m, function))
            address = std::stoul(m[1], nullptr, 16);
    }
    return imageBase != 0 && address > imageBase ? static_cast<DWORD>(address - imageBase) : 0;
}

constexpr std::uint8_t Breakpoint = 0xCC; // int3

std::uint8_t* g_trap = nullptr;
std::uint8_t g_trappedByte = 0;
bool g_entered = false;

// The breakpoint, once hit, is taken out again and the function runs on as it would.
LONG CALLBACK OnBreakpoint(EXCEPTION_POINTERS* e) {
    const auto* at = static_cast<std::uint8_t*>(e->ExceptionRecord->ExceptionAddress);
    if (e->ExceptionRecord->ExceptionCode != EXCEPTION_BREAKPOINT || g_trap == nullptr ||
        (at != g_trap && at != g_trap + 1))
        return EXCEPTION_CONTINUE_SEARCH;
    g_entered = true;
    Overwrite(g_trap, g_trappedByte);
    e->ContextRecord->Eip = reinterpret_cast<DWORD>(g_trap);
    g_trap = nullptr;
    return EXCEPTION_CONTINUE_EXECUTION;
}

struct PathCase {
    const char* name;
    System system;
    bool sse2Path; // whether Render takes it
};

void PrintTo(const PathCase& c, std::ostream* os) {
    *os << c.name;
}

class TakesThePathItIsTold : public PluginTest, public testing::WithParamInterface<PathCase> {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(PluginTest::SetUp());
        g_system = GetParam().system;
        g_asked = false;
        g_feature = 0;
        g_entered = false;
        slot_ = ImportSlot(plugin.dll, "GetProcAddress");
        ASSERT_NE(slot_, nullptr) << "the DLL imports no GetProcAddress";
        real_ = *slot_;
        g_realGetProcAddress =
            reinterpret_cast<decltype(g_realGetProcAddress)>(reinterpret_cast<void*>(real_));
        Overwrite(slot_, reinterpret_cast<FARPROC>(reinterpret_cast<void*>(StandInGetProcAddress)));

        const DWORD offset = Sse2PathOffset();
        ASSERT_NE(offset, 0u) << "no ReduceSpectrumSse2 in the link map";
        handler_ = AddVectoredExceptionHandler(1, OnBreakpoint);
        g_trap = reinterpret_cast<std::uint8_t*>(plugin.dll) + offset;
        g_trappedByte = *g_trap;
        Overwrite(g_trap, Breakpoint);
    }
    void TearDown() override {
        if (g_trap != nullptr)
            Overwrite(g_trap, g_trappedByte);
        g_trap = nullptr;
        if (handler_ != nullptr)
            RemoveVectoredExceptionHandler(handler_);
        if (slot_ != nullptr)
            Overwrite(slot_, real_);
        PluginTest::TearDown();
    }

    FARPROC* slot_ = nullptr;
    FARPROC real_ = nullptr;
    void* handler_ = nullptr;
};

TEST_P(TakesThePathItIsTold, AndRendersTheSameLevels) {
    const PathCase& c = GetParam();
    ASSERT_EQ(plugin.Init(), 0);
    EXPECT_TRUE(g_asked) << "Init did not look up IsProcessorFeaturePresent";
    if (c.system != System::LacksTheQuery) {
        EXPECT_EQ(g_feature, static_cast<DWORD>(PF_XMMI64_INSTRUCTIONS_AVAILABLE));
    }
    plugin.FillSpectrum(10);
    EXPECT_EQ(plugin.Render(), 0);
    EXPECT_EQ(g_entered, c.sse2Path);
    held = RegionHandle::Open();
    ASSERT_TRUE(held.valid());
    EXPECT_EQ(held.Bytes(), BandsOnly(AllTensLevels));
}

const PathCase PathCases[] = {
    {"Sse2WhereTheSystemHasIt", System::HasSse2, true},
    {"ScalarWhereItLacksIt", System::LacksSse2, false},
    {"ScalarWhereTheSystemCannotBeAsked", System::LacksTheQuery, false},
};

INSTANTIATE_TEST_SUITE_P(Path, TakesThePathItIsTold, testing::ValuesIn(PathCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
