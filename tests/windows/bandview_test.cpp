// bandview.exe under Wine: this test plays the plug-in's part (it publishes the region and the
// levels) and, where a check needs one, the player's (a window of Winamp's class, and its folder
// laid out as Winamp's with the records its installer writes); it reads bandview's bars from its
// window's pixels, its status line from the status control's text, and `bandview --diagnose`
// from its output and exit code.
#include "child_process.h"
#include "dialogs.h"
#include "owned_handle.h"
#include "player_folder.h"
#include "plugin_harness.h"
#include "registry_values.h"
#include "text.h"
#include "vishost_watch.h"
#include "wav_test_support.h"
#include "window_facts.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr DWORD WindowWaitMs = 15000; // bandview's start under Wine, with the machine busy
constexpr DWORD RedrawWaitMs = 10000;
constexpr DWORD StatusWaitMs = 10000; // includes the two seconds levels must hold still
constexpr int UnchangedLimitSeconds = 2;

// ---- what the test plays: the plug-in, the player -----------------------------------------

// The region with the given levels, and optionally a writer that keeps changing band 19, as a
// playing plug-in does, until stopped.
class PublishedRegion {
public:
    explicit PublishedRegion(const BandLevels& levels) : region_(RegionHandle::Create()) {
        EXPECT_TRUE(region_.valid());
        if (region_.valid()) {
            std::memcpy(region_.data() + BandAreaOffset, levels, BandCount);
        }
    }
    ~PublishedRegion() { StopChanging(); }

    void KeepChanging() {
        writer_ = std::thread([this] {
            volatile std::uint8_t* bands = region_.data() + BandAreaOffset;
            for (std::uint8_t v = 0; !stop_; ++v) {
                bands[BandCount - 1] = v;
                Sleep(25); // a frame's pace
            }
        });
    }
    void StopChanging() {
        stop_ = true;
        if (writer_.joinable()) {
            writer_.join();
        }
    }
    void Close() {
        StopChanging();
        region_.Close();
    }

private:
    RegionHandle region_;
    std::atomic<bool> stop_{false};
    std::thread writer_;
};

// A hidden top-level window of the player's main window class, "Winamp v1.x".
class StandInPlayer {
public:
    StandInPlayer() {
        WNDCLASSW cls = {};
        cls.lpfnWndProc = DefWindowProcW;
        cls.hInstance = GetModuleHandleW(nullptr);
        cls.lpszClassName = ClassName;
        RegisterClassW(&cls); // once per process; later calls fail harmlessly
        window_ = CreateWindowW(ClassName, L"Winamp", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                nullptr, cls.hInstance, nullptr);
        EXPECT_NE(window_, nullptr);
    }
    ~StandInPlayer() { DestroyWindow(window_); }
    StandInPlayer(const StandInPlayer&) = delete;
    StandInPlayer& operator=(const StandInPlayer&) = delete;

private:
    static constexpr wchar_t ClassName[] = L"Winamp v1.x";
    HWND window_ = nullptr;
};

// ---- bandview's window --------------------------------------------------------------------

// bandview started, and its window once it has appeared.
class BandView {
public:
    BandView() : child_(CommandLine({Bin(L"bandview.exe")})) {
        EXPECT_TRUE(child_.started()) << child_.startError();
        for (DWORD start = GetTickCount();
             window_ == nullptr && child_.Running() && GetTickCount() - start < WindowWaitMs;
             Sleep(10)) {
            window_ = FindWindowOfProcess(child_.id(), BandViewClass);
        }
        EXPECT_NE(window_, nullptr) << "no window: " << child_.Output();
    }
    ~BandView() {
        if (window_ != nullptr) {
            PostMessageW(window_, WM_CLOSE, 0, 0);
            EXPECT_EQ(child_.Wait(WindowWaitMs), 0) << "it did not close:" << child_.Output();
        }
    }

    HWND window() const { return window_; }

    std::string Status() const {
        wchar_t text[1024] = L"";
        GetWindowTextW(GetDlgItem(window_, StatusControlId), text, 1024);
        return Utf8FromWide(text);
    }

    // Polls the status line until `done` accepts it; the last text seen.
    template <typename Done> std::string WaitForStatus(Done done) const {
        std::string text = Status();
        for (DWORD start = GetTickCount(); !done(text) && GetTickCount() - start < StatusWaitMs;
             Sleep(10)) {
            text = Status();
        }
        return text;
    }

private:
    ChildProcess child_;
    HWND window_ = nullptr;
};

// ---- the bars, from the window's pixels ---------------------------------------------------

// The client area as it is on screen, 0xRRGGBB a pixel, row by row from the top.
struct Capture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const { return pixels[y * width + x]; }
};

Capture CaptureClient(HWND window) {
    RECT client;
    GetClientRect(window, &client);
    Capture c;
    c.width = client.right;
    c.height = client.bottom;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = c.width;
    info.bmiHeader.biHeight = -c.height; // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    const HDC memory = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    const HBITMAP dib = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ old = SelectObject(memory, dib);
    // The window's own DC: under Wine, PrintWindow cannot draw another process's window.
    const HDC screen = GetDC(window);
    BitBlt(memory, 0, 0, c.width, c.height, screen, 0, 0, SRCCOPY);
    ReleaseDC(window, screen);
    GdiFlush();
    const auto* p = static_cast<const std::uint32_t*>(bits);
    c.pixels.assign(p, p + c.width * c.height);
    for (std::uint32_t& px : c.pixels) {
        px &= 0xFFFFFF; // a 32-bit DIB holds 0x00RRGGBB
    }
    SelectObject(memory, old);
    DeleteObject(dib);
    DeleteDC(memory);
    return c;
}

bool InSlot(std::uint32_t px) {
    return px == TrackColour || px == BarColour || px == PeakColour;
}

// Each band's track, found in the pixels: its middle column, the plot's top and bottom, and the
// bar's height (bar and peak marker, which covers the bar's top while the level holds still).
struct BarSeen {
    int x;
    int top;
    int baseline;
    int height;
};

// Empty when the picture does not show twenty tracks of one height.
std::vector<BarSeen> FindBars(const Capture& c) {
    std::vector<BarSeen> bars;
    const int row = c.height / 4; // inside the plot at any size
    for (int x = 0; x < c.width; ++x) {
        if (!InSlot(c.at(x, row))) {
            continue;
        }
        int end = x;
        while (end < c.width && InSlot(c.at(end, row))) {
            ++end;
        }
        BarSeen bar = {(x + end - 1) / 2, row, row, 0};
        while (bar.top > 0 && InSlot(c.at(bar.x, bar.top - 1))) {
            --bar.top;
        }
        while (bar.baseline < c.height && InSlot(c.at(bar.x, bar.baseline))) {
            ++bar.baseline;
        }
        while (bar.height < bar.baseline - bar.top &&
               c.at(bar.x, bar.baseline - 1 - bar.height) != TrackColour) {
            ++bar.height;
        }
        bars.push_back(bar);
        x = end;
    }
    return bars;
}

// 0, 1, 128, 254, 255, then a ramp from 0 to 255 in fifteen steps.
const BandLevels KnownLevels = {0,  1,   128, 254, 255, 0,   18,  36,  55,  73,
                                91, 109, 128, 146, 164, 182, 200, 219, 237, 255};

// Whether the bars are the known levels: each bar level / 255 of its track's height, within a
// pixel; the messages say what is off.
testing::AssertionResult BarsShowTheLevels(const std::vector<BarSeen>& bars) {
    if (bars.size() != BandCount) {
        return testing::AssertionFailure() << bars.size() << " tracks, not " << BandCount;
    }
    for (std::size_t b = 0; b < BandCount; ++b) {
        const BarSeen& bar = bars[b];
        if (bar.top != bars[0].top || bar.baseline != bars[0].baseline) {
            return testing::AssertionFailure() << "band " << b << "'s track is not as high";
        }
        const double expected = KnownLevels[b] * (bar.baseline - bar.top) / 255.0;
        if (std::abs(bar.height - expected) > 1.0) {
            return testing::AssertionFailure()
                   << "band " << b << " at level " << int(KnownLevels[b]) << ": " << bar.height
                   << " pixels of " << bar.baseline - bar.top << ", not " << expected;
        }
    }
    return testing::AssertionSuccess();
}

void SetClientSize(HWND window, int width, int height) {
    RECT frame = {0, 0, width, height};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)), FALSE, 0);
    // On top, so that no other test's window hides part of it from the capture.
    SetWindowPos(window, HWND_TOPMOST, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOACTIVATE);
}

// The bars as the window shows them at two sizes: each the height its level gives, within a
// pixel, however tall the plot.
TEST(BandviewBars, AreTheirLevelsOfTheTrackAtTwoSizes) {
    ASSERT_FALSE(RegionExists());
    PublishedRegion region(KnownLevels);
    BandView view;
    ASSERT_NE(view.window(), nullptr);
    int lastTrack = 0;
    for (const SIZE size : {SIZE{560, 360}, SIZE{900, 640}}) {
        SetClientSize(view.window(), size.cx, size.cy);
        // Waits for the redraw at this size (twenty tracks across the width, the bars of the
        // levels), or for the deadline.
        std::vector<BarSeen> bars;
        for (DWORD start = GetTickCount(); GetTickCount() - start < RedrawWaitMs; Sleep(20)) {
            bars = FindBars(CaptureClient(view.window()));
            if (bars.size() == BandCount && bars.back().x > size.cx * 9 / 10 &&
                BarsShowTheLevels(bars)) {
                break;
            }
        }
        EXPECT_TRUE(BarsShowTheLevels(bars)) << "at " << size.cx << " x " << size.cy;
        ASSERT_EQ(bars.size(), BandCount);
        EXPECT_GT(bars.back().x, size.cx * 9 / 10) << "the tracks span the window";
        const int track = bars[0].baseline - bars[0].top;
        EXPECT_GT(track, size.cy / 2) << "the plot takes most of the window";
        EXPECT_GT(track, lastTrack) << "the larger window has the taller plot";
        lastTrack = track;
        for (std::size_t b = 1; b < BandCount; ++b) {
            EXPECT_GT(bars[b].x, bars[b - 1].x) << "band " << b << " left of band " << b - 1;
        }
    }
}

// ---- texts in the user's language ---------------------------------------------------------

// This run's language, as ctest sets it (LC_ALL, which Wine follows for the UI language).
bool RussianRun() {
    const char* locale = std::getenv("LC_ALL");
    return locale != nullptr && std::strncmp(locale, "ru", 2) == 0;
}

struct Texts {
    const char* english;
    const char* russian;
    std::string operator()() const { return RussianRun() ? russian : english; }
};

// The headlines: what arrives.
const Texts NotThere = {"No levels: the plug-in is not running. ",
                        "Уровней нет: плагин не запущен. "};
const Texts Sending = {"The plug-in is sending levels.", "Плагин передаёт уровни."};
// What to change.
const Texts NoPlayer = {"Winamp is not running: start it and play some music.",
                        "Winamp не запущен: запустите его и включите музыку."};
const Texts NoPlugin = {
    "Winamp is running but has not started the plug-in: press Play, or start it under Options > "
    "Preferences > Plug-ins > Visualization (a Winamp started before the plug-in was set up reads "
    "its settings only when it starts again).",
    "Winamp запущен, но не запустил плагин: нажмите Play или запустите плагин в Options > "
    "Preferences > Plug-ins > Visualization (Winamp, запущенный до установки плагина, прочтёт "
    "свои настройки только после перезапуска)."};
// The same, of a running player whose folder no record names (a portable one).
const Texts NoPluginInAPlayerNotRecorded = {
    "Winamp is running but has not started the plug-in: make sure vis_quorvantis2.dll is in its "
    "Plugins folder, choose it under Options > Preferences > Plug-ins > Visualization and press "
    "Play.",
    "Winamp запущен, но не запустил плагин: проверьте, что vis_quorvantis2.dll лежит в его папке "
    "Plugins, выберите плагин в Options > Preferences > Plug-ins > Visualization и нажмите Play."};
const Texts AllWell = {"All is well: the plug-in is sending levels.",
                       "Всё в порядке: плагин передаёт уровни."};
const Texts NoRecordOpening = {"Neither HKCU\\Software\\Winamp nor ",
                               "Ни в разделе HKCU\\Software\\Winamp, ни "};

// The line for levels that have held still for `seconds` while Winamp runs: the headline, and
// what to change.
std::string LevelsStill(int seconds) {
    const std::string n = std::to_string(seconds);
    return RussianRun() ? "Уровни не меняются уже " + n +
                              " с. Winamp остановлен, стоит на паузе или играет тишину: нажмите в "
                              "нём Play."
                        : "The levels have not changed for " + n +
                              " s. Winamp is stopped, paused or playing silence: press Play in "
                              "Winamp.";
}

// The seconds a status line of levels held still says, or -1.
int StillSeconds(const std::string& status) {
    for (int n = UnchangedLimitSeconds; n < 60; ++n) {
        if (status == LevelsStill(n)) {
            return n;
        }
    }
    return -1;
}

TEST(BandviewLanguage, IsThisRunsLanguage) {
    EXPECT_EQ(PRIMARYLANGID(GetUserDefaultUILanguage()),
              RussianRun() ? LANG_RUSSIAN : LANG_ENGLISH);
}

// ---- the player's folder and settings ----------------------------------------------------

using testplayer::SettingsPlace;

// The values the installer sets in [Winamp]: the plug-in chosen, started on play.
const char Chosen[] = "visplugin_name=vis_quorvantis2.dll\r\nvisplugin_num=0\r\n"
                      "visplugin_autoexec=1\r\ndisvis=0\r\n";
// As Winamp leaves them with another plug-in chosen.
const char MilkChosen[] = "visplugin_name=vis_milk2.dll\r\nvisplugin_num=0\r\ndisvis=1\r\n";

enum class Records {
    None,   // the player's installer recorded nothing
    Player, // the records name the player's folder
    Stale,  // they name a folder that is gone
};

struct PlayerSetup {
    Records records;
    SettingsPlace place;
    const wchar_t* folder; // under the test's root
    bool plugin;           // vis_quorvantis2.dll in its Plugins
    const char* values;    // winamp.ini's [Winamp] after utf8=1
};

const PlayerSetup Installed = {Records::Player, SettingsPlace::PerUser, L"Winamp", true, Chosen};

// A player's folder of the test's own and the records that name it, removed afterwards with
// the settings it put into Application Data. The records are the installer tests' too, and the
// per-user settings folder is every test's that lays a player out so: ctest's PlayerFolders lock.
class TestPlayer {
public:
    explicit TestPlayer(const PlayerSetup& setup) : setup_(setup) {
        perUser_ = testplayer::PerUserSettingsFolder();
        EXPECT_FALSE(perUser_.empty() || fs::exists(perUser_))
            << "a player's settings folder the tests did not make is in the way: "
            << Utf8FromWide(perUser_.wstring());
        madePerUser_ = !fs::exists(perUser_);
        const fs::path folder = root_ / setup.folder;
        if (setup.records != Records::Stale) {
            EXPECT_TRUE(testplayer::MakePlayer(folder, setup.place, setup.values,
                                               Bin(L"winamp_stub.exe"), made_));
            if (setup.plugin) {
                fs::copy_file(Plugin(), made_.visFolder / L"vis_quorvantis2.dll");
            }
        }
        made_.folder = folder;
        if (setup.records != Records::None) {
            records_.Set(folder.wstring());
        } else {
            records_.Remove();
        }
    }
    ~TestPlayer() {
        std::error_code ignored;
        if (madePerUser_) {
            fs::remove_all(perUser_, ignored);
        }
    }
    TestPlayer(const TestPlayer&) = delete;
    TestPlayer& operator=(const TestPlayer&) = delete;

    void SetRecords() { records_.Set(made_.folder.wstring()); }

    // `text` with {folder}, {ini} and {vis} as the paths this player has, in UTF-8.
    std::string Expand(std::string text) const {
        const std::pair<const char*, const fs::path*> names[] = {
            {"{folder}", &made_.folder}, {"{ini}", &made_.winampIni}, {"{vis}", &made_.visFolder}};
        for (const auto& [name, path] : names) {
            for (std::size_t at; (at = text.find(name)) != std::string::npos;) {
                text.replace(at, std::strlen(name), Utf8FromWide(path->wstring()));
            }
        }
        return text;
    }

private:
    PlayerSetup setup_;
    PlayerRecords records_;
    const testfiles::TempFolder root_{L"bandview test players"};
    testplayer::Player made_;
    fs::path perUser_;
    bool madePerUser_ = false;
};

// ---- the status line ----------------------------------------------------------------------

TEST(BandviewStatus, WithoutRegionOrPlayerSaysToStartWinamp) {
    ASSERT_FALSE(RegionExists());
    TestPlayer installed(Installed);
    BandView view;
    const std::string expected = NotThere() + NoPlayer();
    EXPECT_EQ(view.WaitForStatus([&](const std::string& s) { return s == expected; }), expected);
}

// The player's records and settings are read again while the window is open: the sentence
// follows what the user puts right.
TEST(BandviewStatus, FollowsThePlayersRecordsAsTheyAreMade) {
    ASSERT_FALSE(RegionExists());
    TestPlayer player({Records::None, SettingsPlace::PerUser, L"Winamp", true, Chosen});
    BandView view;
    const std::string noRecord =
        view.WaitForStatus([](const std::string& s) { return s.rfind(NotThere(), 0) == 0; });
    EXPECT_EQ(noRecord.rfind(NotThere() + NoRecordOpening(), 0), 0u) << noRecord;
    EXPECT_NE(noRecord.find("HKCU\\Software\\Winamp"), std::string::npos) << noRecord;

    player.SetRecords();
    const std::string expected = NotThere() + NoPlayer();
    EXPECT_EQ(view.WaitForStatus([&](const std::string& s) { return s == expected; }), expected);
}

// Levels that change, then hold still, then a region that goes: each said as it happens, with
// the player's window there, so that the sentence is about the region.
TEST(BandviewStatus, FollowsTheLevelsAsTheyStopAndTheRegionAsItGoes) {
    ASSERT_FALSE(RegionExists());
    TestPlayer installed(Installed);
    StandInPlayer player;
    PublishedRegion region(KnownLevels);
    region.KeepChanging();
    BandView view;
    EXPECT_EQ(view.WaitForStatus([](const std::string& s) { return s == Sending(); }), Sending());

    region.StopChanging();
    const std::string still =
        view.WaitForStatus([](const std::string& s) { return StillSeconds(s) >= 0; });
    EXPECT_GE(StillSeconds(still), UnchangedLimitSeconds) << still;

    // bandview holds no handle of its own: the region ends with the test's, once a reading
    // bandview may be in the midst of (it opens the region for each) has closed it; and it says
    // so.
    region.Close();
    for (const DWORD start = GetTickCount();
         RegionExists() && GetTickCount() - start < RedrawWaitMs;) {
        Sleep(5);
    }
    EXPECT_FALSE(RegionExists());
    const std::string gone = NotThere() + NoPlugin();
    EXPECT_EQ(view.WaitForStatus([&](const std::string& s) { return s == gone; }), gone);
}

// ---- the window's layout, in its pixels ---------------------------------------------------

// The picture as a 32-bit BMP file, for a person to look at when a check of it fails.
void SaveBitmap(const Capture& c, const std::wstring& path) {
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER info = {};
    info.biSize = sizeof info;
    info.biWidth = c.width;
    info.biHeight = -c.height; // top row first
    info.biPlanes = 1;
    info.biBitCount = 32;
    const DWORD bytes = static_cast<DWORD>(c.pixels.size() * 4);
    file.bfType = 0x4D42; // "BM"
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + bytes;
    std::string out(reinterpret_cast<const char*>(&file), sizeof file);
    out.append(reinterpret_cast<const char*>(&info), sizeof info);
    out.append(reinterpret_cast<const char*>(c.pixels.data()), bytes);
    testfiles::WriteFileBytes(path, out);
}

// Ink: a pixel of text (or of its smoothing), neither the background nor a band's colours.
bool Ink(std::uint32_t px) {
    return px != BackgroundColour && !InSlot(px);
}

// Columns [first, last] of ink, told apart where at least MinLabelGapPx columns hold none: the
// glyphs of one label stand closer than that, two labels farther apart.
struct InkRun {
    int first;
    int last;
};
constexpr int MinLabelGapPx = 3;

std::vector<InkRun> InkRuns(const Capture& c, int top, int bottom) {
    std::vector<InkRun> runs;
    for (int x = 0; x < c.width; ++x) {
        bool ink = false;
        for (int y = top; y < bottom && !ink; ++y) {
            ink = Ink(c.at(x, y));
        }
        if (!ink) {
            continue;
        }
        if (!runs.empty() && x - runs.back().last <= MinLabelGapPx) {
            runs.back().last = x;
        } else {
            runs.push_back({x, x});
        }
    }
    return runs;
}

struct PictureSize {
    const char* name;
    SIZE client;
    bool everyLabel; // room for all twenty labels side by side
};

class BandviewPicture : public testing::TestWithParam<PictureSize> {};

// The longest sentence bandview says (no record of a player, no player running: two registry
// paths in it), in a narrow window and a wide one: every text inside its box, none cut at its
// edge, the labels apart from one another and under their bands (every one where they fit, an
// even share of them where they do not).
TEST_P(BandviewPicture, DrawsNoTextOutsideItsBox) {
    const PictureSize& size = GetParam();
    ASSERT_FALSE(RegionExists());
    TestPlayer notRecorded({Records::None, SettingsPlace::PerUser, L"Winamp", false, Chosen});
    BandView view;
    ASSERT_NE(view.window(), nullptr);
    SetClientSize(view.window(), size.client.cx, size.client.cy);
    const std::string status = view.WaitForStatus(
        [](const std::string& s) { return s.rfind(NotThere() + NoRecordOpening(), 0) == 0; });
    ASSERT_EQ(status.rfind(NotThere() + NoRecordOpening(), 0), 0u) << status;
    const HWND control = GetDlgItem(view.window(), StatusControlId);
    // The picture once it is the window's at this size, drawn to its end: twenty tracks across
    // its width, the status line at its foot, and the same picture again a moment later.
    Capture c;
    std::vector<BarSeen> bars;
    RECT box = {};
    for (DWORD start = GetTickCount(); GetTickCount() - start < RedrawWaitMs; Sleep(50)) {
        GetWindowRect(control, &box);
        MapWindowPoints(nullptr, view.window(), reinterpret_cast<POINT*>(&box), 2);
        const Capture before = c;
        c = CaptureClient(view.window());
        bars = FindBars(c);
        if (c.width == size.client.cx && bars.size() == BandCount &&
            bars.back().x > c.width * 9 / 10 && box.bottom <= c.height && box.top > 0 &&
            c.pixels == before.pixels) {
            break;
        }
    }
    const std::wstring saved =
        Bin(L"bandview_picture_" + std::to_wstring(size.client.cx) + L".bmp");
    const std::string where = " (the picture: " + Utf8FromWide(saved) + ")";
    // Kept for a person to look at where a check fails.
    struct SaveOnFailure {
        const Capture& c;
        const std::wstring& path;
        ~SaveOnFailure() {
            if (testing::Test::HasFailure()) {
                SaveBitmap(c, path);
            }
        }
    } keep{c, saved};
    ASSERT_EQ(c.width, size.client.cx) << where;
    ASSERT_EQ(bars.size(), BandCount) << where;
    EXPECT_GE(box.left, 0) << where;
    EXPECT_LE(box.right, c.width) << where;
    EXPECT_LE(box.bottom, c.height) << where;
    EXPECT_LE(box.bottom - box.top, c.height / 3)
        << "the status line leaves the plot its room" << where;
    const int baseline = bars[0].baseline;
    ASSERT_LE(baseline, box.top) << where;

    // Every pixel of ink lies in the status line's box or in the labels' row between the plot
    // and that box; and none in the box's last column, where a line too long would be cut.
    int strays = 0;
    int cut = 0;
    POINT firstStray = {-1, -1};
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            if (!Ink(c.at(x, y))) {
                continue;
            }
            const bool inBox = x >= box.left && x < box.right && y >= box.top && y < box.bottom;
            const bool inLabels = y >= baseline && y < box.top;
            if (!inBox && !inLabels) {
                if (strays++ == 0) {
                    firstStray = {x, y};
                }
            }
            cut += inBox && x == box.right - 1;
        }
    }
    EXPECT_EQ(strays, 0) << "ink outside the boxes, first at " << firstStray.x << ","
                         << firstStray.y << where;
    EXPECT_EQ(cut, 0) << "ink in the status line's last column: a line cut at its edge" << where;

    // The labels: one run of ink each, apart, each under its band, evenly spread.
    const std::vector<InkRun> labels = InkRuns(c, baseline, box.top);
    ASSERT_FALSE(labels.empty()) << where;
    ASSERT_EQ(BandCount % labels.size(), 0u) << labels.size() << " labels" << where;
    const std::size_t step = BandCount / labels.size();
    EXPECT_EQ(step == 1, size.everyLabel) << labels.size() << " labels" << where;
    const double slot = (bars.back().x - bars.front().x) / static_cast<double>(BandCount - 1);
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const double centre = (labels[i].first + labels[i].last) / 2.0;
        EXPECT_LE(std::abs(centre - bars[i * step].x), step * slot / 2)
            << "label " << i << " is not under band " << i * step << where;
        EXPECT_GE(labels[i].first, 0) << where;
        EXPECT_LT(labels[i].last, c.width) << where;
    }
}

const PictureSize PictureSizes[] = {
    {"Narrow380", {380, 300}, false},
    {"Wide1200", {1200, 600}, true},
};

INSTANTIATE_TEST_SUITE_P(Sizes, BandviewPicture, testing::ValuesIn(PictureSizes),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- bandview --diagnose ------------------------------------------------------------------

enum class Levels { None, Still, Changing };

struct DiagnoseCase {
    const char* name;
    PlayerSetup player;
    bool running; // a window of the player's class
    Levels levels;
    int exitCode;
    // The line: all of it where it names no path; else how it opens after its headline, and what
    // it must name ({folder}, {ini}, {vis} the player's paths).
    std::string (*sentence)();
    Texts opening;
    const char* mentions[3];
};

class BandviewDiagnose : public testing::TestWithParam<DiagnoseCase> {};

// The checks in their order: the first that fails is told, on one line, with exit code 1.
TEST_P(BandviewDiagnose, TellsTheFirstCheckThatFails) {
    const DiagnoseCase& c = GetParam();
    ASSERT_FALSE(RegionExists());
    TestPlayer player(c.player);
    std::unique_ptr<StandInPlayer> window;
    if (c.running) {
        window = std::make_unique<StandInPlayer>();
    }
    std::unique_ptr<PublishedRegion> region;
    if (c.levels != Levels::None) {
        region = std::make_unique<PublishedRegion>(KnownLevels);
        if (c.levels == Levels::Changing) {
            region->KeepChanging();
        }
    }
    ChildProcess bandview(CommandLine({Bin(L"bandview.exe"), L"--diagnose"}));
    EXPECT_EQ(bandview.Wait(RunTimeoutMs), c.exitCode);
    const std::string out = bandview.Output();
    EXPECT_EQ(out.find('\n'), out.size() - 1) << "one line:\n" << out;
    if (c.sentence != nullptr) {
        EXPECT_EQ(out, c.sentence() + "\n");
        return;
    }
    EXPECT_EQ(out.rfind(NotThere() + player.Expand(c.opening()), 0), 0u) << out;
    for (const char* mention : c.mentions) {
        if (mention != nullptr) {
            EXPECT_NE(out.find(player.Expand(mention)), std::string::npos)
                << player.Expand(mention) << " in:\n"
                << out;
        }
    }
}

const DiagnoseCase DiagnoseCases[] = {
    // 1: the player's folder, as its installer recorded it.
    {"NoPlayerAtAll",
     {Records::None, SettingsPlace::PerUser, L"Winamp", false, Chosen},
     false,
     Levels::None,
     1,
     nullptr,
     NoRecordOpening,
     {"UninstallString", "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Winamp",
      "portable"}},
    {"StaleRecord",
     {Records::Stale, SettingsPlace::PerUser, L"Старый Winamp", false, Chosen},
     false,
     Levels::None,
     1,
     nullptr,
     {"HKCU\\Software\\Winamp names the folder ",
      "В разделе HKCU\\Software\\Winamp записана папка "},
     {"{folder},", "Winamp.exe"}},
    // 2: the plug-in's file in the vis folder the settings give.
    {"PerUserPlayerWithoutThePlugin",
     {Records::Player, SettingsPlace::PerUser, L"Winamp", false, MilkChosen},
     true,
     Levels::None,
     1,
     nullptr,
     {"vis_quorvantis2.dll is not in ", "Файла vis_quorvantis2.dll нет в папке "},
     {"{vis},", "VISDir", "{ini}"}},
    // 3: visplugin_name and visplugin_num; in the older layout, winamp.ini beside Winamp.exe.
    {"AnotherPluginChosen",
     {Records::Player, SettingsPlace::BesideThePlayer, L"Program Files\\Winamp", true, MilkChosen},
     false,
     Levels::None,
     1,
     nullptr,
     {"{ini} chooses another", "В {ini} выбран другой"},
     {"visplugin_name=vis_milk2.dll", "visplugin_name=vis_quorvantis2.dll", "visplugin_num=0"}},
    // 4: visplugin_autoexec, in a Cyrillic folder with spaces; the plug-in chosen in capitals,
    // which Windows takes for the same file.
    {"AutoexecOff",
     {Records::Player, SettingsPlace::BesideThePlayer, L"Музыка и видео\\Мой Winamp", true,
      "visplugin_name=VIS_Quorvantis2.DLL\r\nvisplugin_num=0\r\nvisplugin_autoexec=0\r\n"},
     false,
     Levels::None,
     1,
     nullptr,
     {"Winamp starts no visualization plug-in on play", "Winamp не запускает плагин визуализации"},
     {"visplugin_autoexec=0", "{ini}", "Autoexecute visualization plug-in on play"}},
    // 5 to 7: everything set, then the player, the region and its levels.
    {"EverythingSetButThePlayerNotRunning",
     Installed,
     false,
     Levels::None,
     1,
     [] { return NotThere() + NoPlayer(); },
     {},
     {}},
    {"RegionMissing",
     Installed,
     true,
     Levels::None,
     1,
     [] { return NotThere() + NoPlugin(); },
     {},
     {}},
    // Watched for the two seconds that make them news.
    {"LevelsUnchanged",
     Installed,
     true,
     Levels::Still,
     1,
     [] { return LevelsStill(UnchangedLimitSeconds); },
     {},
     {}},
    {"AllWell", Installed, true, Levels::Changing, 0, [] { return AllWell(); }, {}, {}},
    // Levels that change mean the plug-in runs, whichever program runs it: a host that is not
    // Winamp has no window of its class.
    {"LevelsChangingWithoutWinampsWindow",
     Installed,
     false,
     Levels::Changing,
     0,
     [] { return AllWell(); },
     {},
     {}},
    // Levels that hold still in a player no record names, whose folder no one knows: said as
    // they are.
    {"LevelsStillWithoutRecords",
     {Records::None, SettingsPlace::PerUser, L"Winamp", false, Chosen},
     true,
     Levels::Still,
     1,
     [] { return LevelsStill(UnchangedLimitSeconds); },
     {},
     {}},
    // Chosen in the running player, which writes the choice into winamp.ini only when its
    // Preferences close: the levels that change there count, not the file.
    {"ChosenInTheRunningPlayerOnly",
     {Records::Player, SettingsPlace::BesideThePlayer, L"Winamp", true, MilkChosen},
     true,
     Levels::Changing,
     0,
     [] { return AllWell(); },
     {},
     {}},
};

INSTANTIATE_TEST_SUITE_P(Steps, BandviewDiagnose, testing::ValuesIn(DiagnoseCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- under vishost, the player's stand-in ------------------------------------------------

struct HostCase {
    const char* name;
    std::vector<const wchar_t*> args; // vishost's, after the plug-in and --wav (a minute of noise)
    bool recorder;                    // plays the recording plug-in instead of ours: no region
    const char* until;                // the line of vishost's log after which bandview looks
    int exitCode;                     // of bandview --diagnose
    std::string (*line)();            // its line; and the window's status where `status` is null
    std::string (*status)();
};

class BandviewUnderVishost : public testing::TestWithParam<HostCase> {};

// A minute of white noise, 16-bit mono at 44.1 kHz: levels that change with every block, long
// enough for bandview's starts on a busy machine.
std::vector<std::uint8_t> NoiseWav() {
    constexpr int Rate = 44100;
    constexpr int Seconds = 60;
    wavtest::Bytes data;
    data.reserve(2u * Rate * Seconds);
    std::uint32_t state = 12345;
    for (int n = 0; n < Rate * Seconds; ++n) {
        state = state * 1664525u + 1013904223u;  // a linear congruential generator
        wavtest::Put16(data, (state >> 16) / 4); // a quarter of full scale
    }
    return wavtest::Riff(
        {wavtest::Chunk("fmt ", wavtest::FmtBody({1, 1, Rate, 16})), wavtest::Chunk("data", data)});
}

// vishost as the player: as Winamp 5.x (its main window of Winamp's class) playing and stopped,
// as another host (no such window) playing, and playing a plug-in that is not ours. No record of
// a player's folder: under vishost there is none to read.
TEST_P(BandviewUnderVishost, SaysWhatArrives) {
    const HostCase& c = GetParam();
    ASSERT_FALSE(RegionExists());
    PlayerRecords records;
    records.Remove();
    const testfiles::TempFolder folder(L"bandview под vishost");
    std::wstring plugin = Plugin();
    if (c.recorder) {
        plugin = (folder.path() / L"vis_recorder.dll").wstring();
        ASSERT_TRUE(
            CopyFileW(Bin(L"test_plugins\\\\recording_plugin.dll").c_str(), plugin.c_str(), FALSE));
    }
    const std::wstring noise = (folder.path() / L"шум.wav").wstring();
    ASSERT_TRUE(testfiles::WriteFileBytes(noise, NoiseWav()));
    std::vector<std::wstring> args = {Bin(L"vishost.exe"), plugin, L"--wav", noise};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ChildProcess vishost = Start(args);
    std::string log;
    for (DWORD start = GetTickCount();
         (log = vishost.Output()).find(c.until) == std::string::npos && vishost.Running() &&
         GetTickCount() - start < RegionWaitMs;
         Sleep(10)) {
    }
    ASSERT_NE(log.find(c.until), std::string::npos) << log;

    ChildProcess diagnose(CommandLine({Bin(L"bandview.exe"), L"--diagnose"}));
    EXPECT_EQ(diagnose.Wait(RunTimeoutMs), c.exitCode);
    EXPECT_EQ(diagnose.Output(), c.line() + "\n");
    BandView view;
    const std::string status = c.status != nullptr ? c.status() : c.line();
    if (c.status == nullptr && StillSeconds(status) >= 0) {
        const std::string seen =
            view.WaitForStatus([](const std::string& s) { return StillSeconds(s) >= 0; });
        EXPECT_GE(StillSeconds(seen), UnchangedLimitSeconds) << seen;
    } else {
        EXPECT_EQ(view.WaitForStatus([&](const std::string& s) { return s == status; }), status);
    }
    EXPECT_TRUE(vishost.Running()) << "vishost ended before bandview had looked:\n"
                                   << vishost.Output();
}

const HostCase HostCases[] = {
    {"WinampPlaying",
     {},
     false,
     "Init returned 0",
     0,
     [] { return AllWell(); },
     [] { return Sending(); }},
    {"AnotherHostPlaying",
     {L"--profile", L"timer"},
     false,
     "Init returned 0",
     0,
     [] { return AllWell(); },
     [] { return Sending(); }},
    // The sound over, the player stopped: its all-zero levels stay.
    {"WinampStopped",
     {L"--seconds", L"0.3", L"--stopped", L"60"},
     false,
     "Stopped: ",
     1,
     [] { return LevelsStill(UnchangedLimitSeconds); },
     nullptr},
    {"WinampPlayingAnotherPlugin",
     {},
     true,
     "Init returned 0",
     1,
     [] { return NotThere() + NoPluginInAPlayerNotRecorded(); },
     nullptr},
};

INSTANTIATE_TEST_SUITE_P(Hosts, BandviewUnderVishost, testing::ValuesIn(HostCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- bandview --diagnose on rows of the layouts' table -------------------------------------

struct LayoutDiagnosis {
    const char* row; // of tests/support/player_layouts.h, choosing vis_quorvantis2.dll
    // The sentence, from the laid-out row's paths (Utf8 fills a row's places in).
    std::string (*sentence)(const testplayer::LaidOutLayout& laid);
};

// The note on a relative path, in this run's language: what the player has, and where it leads.
std::string RelativeNote(const std::string& file, const char* key, const char* given,
                         const std::string& leads) {
    return RussianRun()
               ? file + ": " + key + " задаёт относительный путь " + given +
                     ", который Winamp отсчитывает от папки, в которой его запустили: " + leads +
                     ", если он запущен из своей папки (с ярлыка или из Проводника)"
               : file + ": " + key + " gives the relative path " + given +
                     ", which Winamp takes from the folder it is started in: " + leads +
                     " when it is started from its own folder (from a shortcut or from "
                     "Explorer)";
}

const LayoutDiagnosis LayoutDiagnoses[] = {
    // The player keeps visplugin_autoexec in one byte: 256 is off.
    {"SwitchesKeptInOneByte",
     [](const testplayer::LaidOutLayout& laid) {
         const std::string ini = laid.Utf8("<player>\\Winamp.ini");
         return RussianRun()
                    ? "Winamp не запускает плагин визуализации при проигрывании "
                      "(visplugin_autoexec=256 в " +
                          ini +
                          ", а Winamp хранит его в одном байте: 0): поставьте отметку "
                          "\"Autoexecute visualization plug-in on play\" в Options > Preferences "
                          "> Plug-ins > Visualization или закройте Winamp и задайте в этом файле "
                          "visplugin_autoexec=1."
                    : "Winamp starts no visualization plug-in on play (visplugin_autoexec=256 in " +
                          ini +
                          ", which Winamp keeps in one byte: 0): tick \"Autoexecute visualization "
                          "plug-in on play\" under Options > Preferences > Plug-ins > "
                          "Visualization, or, with Winamp closed, set visplugin_autoexec=1 there.";
     }},
    // A portable player's relative inidir and VISDir: followed from the player's folder, and
    // said to be relative.
    {"PortableWithRelativeInidirAndVisDir",
     [](const testplayer::LaidOutLayout& laid) {
         const std::string ini = laid.Utf8("<player>\\Profile\\Winamp.ini");
         const std::string vis = laid.Utf8("<player>\\vis");
         const std::string notes = RelativeNote(laid.Utf8("<player>\\paths.ini"), "inidir",
                                                ".\\Profile", laid.Utf8("<player>\\Profile")) +
                                   "; " + RelativeNote(ini, "VISDir", "vis", vis) + ".";
         return RussianRun()
                    ? "Файла vis_quorvantis2.dll нет в папке " + vis +
                          ", где Winamp ищет плагины визуализации (VISDir в " + ini +
                          "): запустите установщик плагина или скопируйте файл туда. " + notes
                    : "vis_quorvantis2.dll is not in " + vis +
                          ", where Winamp looks for visualization plug-ins (VISDir in " + ini +
                          "): run the plug-in's installer, or copy the file there. " + notes;
     }},
};

class BandviewLayout : public testing::TestWithParam<LayoutDiagnosis> {};

// The row laid out (with the plug-in where the row has it) and recorded as Winamp's installer
// records its folder: bandview says what the row says, on one line, and exits 1.
TEST_P(BandviewLayout, DiagnosesWhatThePlayerFinds) {
    ASSERT_FALSE(RegionExists());
    const layouts::Layout& row = layouts::LayoutNamed(GetParam().row);
    const testfiles::TempFolder root(L"bandview layouts");
    const testplayer::LaidOutLayout laid(row, root.path(), Bin(L"winamp_stub.exe"), Plugin());
    ASSERT_TRUE(laid.ok()) << "the row's files could not be laid out, or were there";
    PlayerRecords records;
    records.Set(laid.Path("<player>").wstring());
    ChildProcess bandview(CommandLine({Bin(L"bandview.exe"), L"--diagnose"}));
    EXPECT_EQ(bandview.Wait(RunTimeoutMs), 1);
    EXPECT_EQ(bandview.Output(), NotThere() + GetParam().sentence(laid) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Layouts, BandviewLayout, testing::ValuesIn(LayoutDiagnoses),
                         [](const auto& info) { return std::string(info.param.row); });

// The region's name held by another kind of object (here a mutex), as a program that is not the
// plug-in may hold it: said with the system's own words for it.
TEST(BandviewDiagnoseNameTaken, SaysSoAndExits1) {
    ASSERT_FALSE(RegionExists());
    TestPlayer installed(Installed);
    StandInPlayer player;
    OwnedHandle mutex(CreateMutexA(nullptr, FALSE, SharedRegionName));
    ASSERT_TRUE(mutex);
    ChildProcess bandview(CommandLine({Bin(L"bandview.exe"), L"--diagnose"}));
    EXPECT_EQ(bandview.Wait(RunTimeoutMs), 1);
    mutex.Reset();
    const std::string out = bandview.Output();
    const std::string start =
        RussianRun() ? "Уровней нет: плагин не может их передать. Имя QuorvantisMP3Data занято "
                       "объектом, который эта программа не может прочитать как область общей "
                       "памяти (Windows error 6 ("
                     : "No levels: the plug-in cannot send them. The name QuorvantisMP3Data is "
                       "held by something this program cannot read as the region (Windows error "
                       "6 (";
    const std::string end =
        RussianRun() ? "): закройте программу, которая его держит, и снова запустите плагин.\n"
                     : "): close the program that holds it, then start the plug-in again.\n";
    EXPECT_EQ(out.rfind(start, 0), 0u) << out;
    ASSERT_GE(out.size(), end.size()) << out;
    EXPECT_EQ(out.substr(out.size() - end.size()), end) << out;
    EXPECT_EQ(out.find('\n'), out.size() - 1) << "one line:\n" << out;
}

} // namespace

namespace {

// ---- a bad argument without a console ----------------------------------------------------

BOOL CALLBACK AddStaticText(HWND child, LPARAM param) {
    wchar_t cls[64] = L"";
    GetClassNameW(child, cls, 64);
    if (_wcsicmp(cls, L"Static") == 0) {
        wchar_t words[2048] = L"";
        GetWindowTextW(child, words, 2048);
        *reinterpret_cast<std::wstring*>(param) += std::wstring(words) + L"\n";
    }
    return TRUE;
}

// The texts of a box's static controls, joined by newlines.
std::string BoxText(HWND box) {
    std::wstring text;
    EnumChildWindows(box, AddStaticText, reinterpret_cast<LPARAM>(&text));
    return Utf8FromWide(text);
}

// Started from Explorer or a shortcut, bandview has no console to write to: a bad argument is
// told in a box, with the usage. This case's program gives up its own console first, so that
// bandview finds none to attach to; its ctest entry runs it apart from the other cases.
TEST(BandviewBox, TellsABadArgumentWithTheUsage) {
    FreeConsole();
    // No standard handles, as Explorer starts it (Wine would otherwise hand on this program's).
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    PROCESS_INFORMATION pi = {};
    std::wstring line = CommandLine({Bin(L"bandview.exe"), L"--loud"});
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &si, &pi))
        << WindowsErrorText(GetLastError());
    const OwnedHandle process(pi.hProcess);
    const OwnedHandle thread(pi.hThread);
    HWND box = nullptr;
    for (DWORD start = GetTickCount(); box == nullptr && GetTickCount() - start < WindowWaitMs;
         Sleep(20)) {
        box = FindDialogOfProcess(pi.dwProcessId);
    }
    ASSERT_NE(box, nullptr) << "no box";
    wchar_t title[256] = L"";
    GetWindowTextW(box, title, 256);
    EXPECT_EQ(Utf8FromWide(title), RussianRun() ? "Полосы Quorvantis" : "Quorvantis bands");
    const std::string text = BoxText(box);
    EXPECT_NE(text.find(RussianRun() ? "Неизвестный аргумент: --loud" : "Unknown argument: --loud"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("usage: bandview [--diagnose | --version | --help]"), std::string::npos)
        << text;
    DismissDialog(box);
    ASSERT_EQ(WaitForSingleObject(process.get(), WindowWaitMs), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeProcess(process.get(), &code);
    EXPECT_EQ(code, 2u);
}

} // namespace
