// The header and module records as a player reads them after loading the DLL by its path.
#include "plugin_harness.h"

#include <cstring>

namespace {

TEST(Records, HeaderIsStaticWithVersionAndDescription) {
    LoadedPlugin p;
    ASSERT_NE(p.header, nullptr);
    // Compares addresses, not contents: a header built anew on each call would fail even with
    // equal fields.
    EXPECT_EQ(p.getHeader(), p.header) << "the same header on every call";
    EXPECT_EQ(p.header->version, 0x101);
    EXPECT_STREQ(p.header->description, "Quorvantis vis-plugin for WinAmp2");
}

TEST(Records, ModuleAsThePlayerFindsIt) {
    LoadedPlugin p;
    ASSERT_NE(p.module, nullptr);
    const winampVisModule& m = *p.module;
    EXPECT_STREQ(m.description, "Spectrum/Wave Analyzer");
    EXPECT_EQ(m.hwndParent, nullptr);
    EXPECT_EQ(m.hDllInstance, nullptr);
    EXPECT_EQ(m.sRate, 0);
    EXPECT_EQ(m.nCh, 0);
    EXPECT_EQ(m.latencyMs, 25);
    EXPECT_EQ(m.delayMs, 25);
    EXPECT_EQ(m.spectrumNch, 2);
    EXPECT_EQ(m.waveformNch, 2);
    // sizeof zeros is 2 * 576 = 1152, so each comparison covers both channels in full.
    static const unsigned char zeros[2][576] = {};
    EXPECT_EQ(std::memcmp(m.spectrumData, zeros, sizeof zeros), 0);
    EXPECT_EQ(std::memcmp(m.waveformData, zeros, sizeof zeros), 0);
    EXPECT_NE(m.Config, nullptr);
    EXPECT_NE(m.Init, nullptr);
    EXPECT_NE(m.Render, nullptr);
    EXPECT_NE(m.Quit, nullptr);
    EXPECT_EQ(m.userData, nullptr);
    // The callbacks live in the DLL, not somewhere a stale pointer could lead.
    for (const void* f :
         {reinterpret_cast<const void*>(m.Config), reinterpret_cast<const void*>(m.Init),
          reinterpret_cast<const void*>(m.Render), reinterpret_cast<const void*>(m.Quit)}) {
        HMODULE owner = nullptr;
        // The first flag makes the call take f as an address inside a module instead of a name;
        // the second leaves the reference count alone, so no FreeLibrary is owed. If no module
        // contains the address, owner stays null and the comparison fails.
        GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                               GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<const char*>(f), &owner);
        EXPECT_EQ(owner, p.dll);
    }
}

struct ModuleIndex {
    const char* name;
    int which;
    bool isModule;
};

class ModuleGetter : public testing::TestWithParam<ModuleIndex> {};

TEST_P(ModuleGetter, OffersOnlyModuleZero) {
    LoadedPlugin p;
    ASSERT_NE(p.header, nullptr);
    // Called through the header, as a player lists modules: it raises the index until it gets
    // null.
    winampVisModule* m = p.header->getModule(GetParam().which);
    if (GetParam().isModule)
        EXPECT_EQ(m, p.module);
    else
        EXPECT_EQ(m, nullptr);
}

// The negative indices catch a getter that checks only the upper bound. IntMin is written as a
// subtraction because 0x80000000 alone would be an unsigned literal.
const ModuleIndex ModuleIndices[] = {
    {"Zero", 0, true},
    {"One", 1, false},
    {"Two", 2, false},
    {"MinusOne", -1, false},
    {"IntMax", 0x7fffffff, false},
    {"IntMin", -0x7fffffff - 1, false},
};

// The cases carry spelled-out names because a minus sign, as in -1, is not allowed in a GoogleTest
// name.
INSTANTIATE_TEST_SUITE_P(Records, ModuleGetter, testing::ValuesIn(ModuleIndices),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
