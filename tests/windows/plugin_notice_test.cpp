// The configuration notice as users see it: the real message box, found on screen, read back
// as Unicode and dismissed. Runs under a Western locale (ANSI code page 1252) and a Russian one
// (1251), given with QUORVANTIS_EXPECTED_ACP; the text is the same Cyrillic in both.
#include "plugin_harness.h"

#include <cstdlib>
#include <string>

namespace {

const std::wstring Caption = L"Конфигурация";
const std::wstring TextBeforeCredit =
    L"Конфигурация данного плугина не требуется.\r\r"
    L"В настройках WinAmp-а на закладке Plug-ins можно поставить отметку "
    L"\"Autoexecute visualization plug-in on play\" и убрать отметку "
    L"\"Disable builtin visualization when visualization plug-in active\"\r\r";

struct SeenNotice {
    bool found = false;
    bool returned = false; // Config returned once the box was dismissed
    std::wstring caption, text;
    HWND owner = nullptr;
    int buttons = 0;
    int okButtons = 0;
    int icons = 0;
};

BOOL CALLBACK CountChild(HWND w, LPARAM param) {
    auto* seen = reinterpret_cast<SeenNotice*>(param);
    wchar_t cls[16];
    GetClassNameW(w, cls, 16);
    const LONG style = GetWindowLongW(w, GWL_STYLE);
    if (std::wstring(cls) == L"Button" && IsWindowVisible(w)) {
        ++seen->buttons;
        if (GetDlgCtrlID(w) == IDOK)
            ++seen->okButtons;
    }
    // The box's template always has an icon control; with no icon style it holds no icon.
    if (std::wstring(cls) == L"Static" && (style & SS_TYPEMASK) == SS_ICON &&
        SendMessageW(w, STM_GETICON, 0, 0) != 0)
        ++seen->icons;
    return TRUE;
}

// Calls Config as a player's UI thread does and reads the box it shows.
SeenNotice ShowNotice(LoadedPlugin& plugin) {
    SeenNotice seen;
    ConfigOnThread config(plugin);
    if (const HWND box = config.box()) {
        seen.found = true;
        wchar_t buf[1024];
        seen.caption.assign(buf, GetWindowTextW(box, buf, 1024));
        seen.text.assign(buf, GetWindowTextW(GetDlgItem(box, 0xFFFF), buf, 1024));
        seen.owner = GetWindow(box, GW_OWNER);
        EnumChildWindows(box, CountChild, reinterpret_cast<LPARAM>(&seen));
    }
    seen.returned = config.Dismiss();
    return seen;
}

void ExpectTheNotice(const SeenNotice& seen) {
    ASSERT_TRUE(seen.found) << "no message box appeared";
    EXPECT_TRUE(seen.returned) << "Config did not return after OK";
    EXPECT_EQ(seen.caption, Caption);
    EXPECT_EQ(seen.text.substr(0, TextBeforeCredit.size()), TextBeforeCredit);
    const std::wstring credit = seen.text.substr(TextBeforeCredit.size());
    EXPECT_FALSE(credit.empty()) << "a credit line closes the text";
    EXPECT_EQ(credit.find_first_of(L"\r\n"), std::wstring::npos) << "the credit is one line";
    EXPECT_EQ(seen.text.find(L'\n'), std::wstring::npos) << "paragraphs are CR CR, never CR LF";
    EXPECT_EQ(seen.owner, nullptr);
    EXPECT_EQ(seen.buttons, 1);
    EXPECT_EQ(seen.okButtons, 1);
    EXPECT_EQ(seen.icons, 0);
}

class Notice : public PluginTest {
protected:
    void SetUp() override {
        const char* expected = std::getenv("QUORVANTIS_EXPECTED_ACP");
        ASSERT_NE(expected, nullptr) << "run with LANG, LC_ALL and QUORVANTIS_EXPECTED_ACP set";
        ASSERT_EQ(GetACP(), std::strtoul(expected, nullptr, 10)) << "the locale's code page";
        PluginTest::SetUp();
    }
};

TEST_F(Notice, BeforeInitShowsTheNoticeAndOpensNothing) {
    ExpectTheNotice(ShowNotice(plugin));
    EXPECT_FALSE(RegionExists());
    // Still closed: a region made now is not written by Render.
    held = RegionHandle::Create();
    plugin.FillSpectrum(10);
    EXPECT_EQ(plugin.Render(), 0);
    EXPECT_EQ(held.Bytes(), RegionBytes{});
}

TEST_F(Notice, WhileRunningLeavesTheRegionOpen) {
    ASSERT_EQ(plugin.Init(), 0);
    held = RegionHandle::Open();
    ExpectTheNotice(ShowNotice(plugin));
    plugin.FillSpectrum(10);
    EXPECT_EQ(plugin.Render(), 0);
    EXPECT_EQ(held.Bytes(), BandsOnly(AllTensLevels));
}

TEST_F(Notice, AfterQuitShowsTheSameNotice) {
    ASSERT_EQ(plugin.Init(), 0);
    plugin.Quit();
    ExpectTheNotice(ShowNotice(plugin));
    EXPECT_FALSE(RegionExists());
}

} // namespace
