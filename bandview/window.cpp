#include "window.h"

#include "band_centres.h"
#include "clock.h"
#include "owned_handle.h"
#include "probes.h"
#include "shared_region.h"
#include "text.h"
#include "text_fit.h"
#include "window_facts.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr UINT WM_READING = WM_APP + 1; // the reader has a new reading
constexpr LONG ReadingPeriodMs = 25;    // 40 readings a second, as bandmon reads
// The player's folder and settings, read again at most this often while a sentence is shown:
// soon enough for a change the user makes, without reading files 40 times a second.
constexpr double SettingsPeriodMs = 1000;
constexpr int MaxLevel = 255;

// Sizes at 96 dots per inch (the system's unit), scaled to the window's monitor.
constexpr int BaseDpi = 96;
constexpr int MarginPx = 8;
constexpr int PeakMarkerPx = 3;
constexpr int LabelGapPx = 3;
constexpr int StatusPaddingPx = 4;
constexpr int FontPoints = 9;
constexpr int InitialWidthPx = 880; // client area: room for every band label side by side
constexpr int InitialHeightPx = 420;
// Small enough for a window beside another, large enough that the bars still read as bars.
constexpr int MinWidthPx = 200;
constexpr int MinHeightPx = 150;
// The status line takes at most this part of the window's height; the plot keeps the rest.
constexpr int StatusShareDivisor = 3;
// The steps of band labels shown where not all fit (every one, every other, ...): divisors of
// the 20 bands, so that the labels shown are spread evenly.
constexpr int LabelSteps[] = {1, 2, 4, 5, 10, 20};

COLORREF Colour(std::uint32_t rgb) {
    return RGB(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

void Fill(HDC dc, int left, int top, int right, int bottom, std::uint32_t rgb) {
    const RECT r = {left, top, right, bottom};
    SetBkColor(dc, Colour(rgb));
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr); // a fill without a brush
}

// The window's dots per inch: its monitor's where the system says (Windows 10 and later),
// the system's otherwise. Looked up, not imported, so that bandview starts on older systems.
UINT WindowDpi(HWND window) {
    using DpiQuery = UINT(WINAPI*)(HWND);
    static const auto query = reinterpret_cast<DpiQuery>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (query != nullptr && window != nullptr) {
        if (const UINT dpi = query(window)) {
            return dpi;
        }
    }
    const HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : BaseDpi;
}

// The region read on a thread of its own, so that the readings go on while the window is in a
// modal loop (being moved or sized): those loops dispatch posted messages too.
class Reader {
public:
    explicit Reader(HWND window) : window_(window), thread_([this] { Run(); }) {}
    ~Reader() {
        stop_ = true; // seen within a period
        thread_.join();
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // The latest reading; the next one is posted again.
    RegionReading Take() {
        posted_ = false;
        const std::lock_guard<std::mutex> hold(lock_);
        return latest_;
    }

private:
    void Run() {
        // A periodic timer keeps its schedule, so it fires 40 times a second on average even
        // where each wait is rounded to the system's tick (15.6 ms); a wait of a period each
        // time, all there is where the system gives no timer, comes every 31 ms.
        const OwnedHandle timer(CreateWaitableTimerW(nullptr, FALSE, nullptr));
        LARGE_INTEGER due;
        due.QuadPart = -1; // at once, then every period
        const bool periodic =
            timer && SetWaitableTimer(timer.get(), &due, ReadingPeriodMs, nullptr, nullptr, FALSE);
        while (!stop_) {
            if (periodic) {
                WaitForSingleObject(timer.get(), INFINITE);
            } else {
                Sleep(ReadingPeriodMs);
            }
            const RegionReading r = ReadSharedRegion();
            {
                const std::lock_guard<std::mutex> hold(lock_);
                latest_ = r;
            }
            if (!posted_.exchange(true)) {
                PostMessageW(window_, WM_READING, 0, 0);
            }
        }
    }

    HWND window_;
    std::atomic<bool> stop_{false};
    std::mutex lock_;
    RegionReading latest_;
    std::atomic<bool> posted_{false};
    std::thread thread_;
};

class BandView {
public:
    explicit BandView(Language language) : language_(language) {}
    ~BandView();

    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wp, LPARAM lp);

private:
    LRESULT Handle(UINT message, WPARAM wp, LPARAM lp);
    void OnCreate();
    void OnReading();
    void UpdateStatus(double nowMs);
    void SetFonts();
    void Layout();
    void DrawStatus(const DRAWITEMSTRUCT& item) const;
    void Paint(HDC dc, int width, int height);
    void PaintBuffered(HDC dc);
    int Px(int at96) const { return MulDiv(at96, static_cast<int>(dpi_), BaseDpi); }

    Language language_;
    HWND window_ = nullptr;
    HWND status_ = nullptr;
    UINT dpi_ = BaseDpi;
    HFONT font_ = nullptr;
    HBRUSH background_ = CreateSolidBrush(Colour(BackgroundColour));
    std::unique_ptr<Reader> reader_;

    RegionWatch watch_;
    PeakMarkers peaks_;
    BandLevels shown_ = {}; // zero while the region is not open
    bool peaksFalling_ = false;
    std::string regionError_;
    Findings settings_; // the findings of steps 1 to 4, as last probed
    double settingsProbedMs_ = -SettingsPeriodMs;
    std::wstring statusText_;
    std::vector<std::wstring> statusLines_; // as the status control shows them
    int lineHeight_ = 1;
    int statusHeight_ = 0;

    // The back buffer the view is drawn into before it goes to the screen in one copy.
    HDC buffer_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ oldBitmap_ = nullptr;
    SIZE bufferSize_ = {0, 0};
};

BandView::~BandView() {
    if (buffer_ != nullptr) {
        SelectObject(buffer_, oldBitmap_);
        DeleteObject(bitmap_);
        DeleteDC(buffer_);
    }
    if (font_ != nullptr) {
        DeleteObject(font_);
    }
    DeleteObject(background_);
}

LRESULT CALLBACK BandView::Proc(HWND window, UINT message, WPARAM wp, LPARAM lp) {
    if (message == WM_NCCREATE) {
        auto* view = static_cast<BandView*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
        view->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(view));
    }
    auto* view = reinterpret_cast<BandView*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    return view != nullptr ? view->Handle(message, wp, lp)
                           : DefWindowProcW(window, message, wp, lp);
}

LRESULT BandView::Handle(UINT message, WPARAM wp, LPARAM lp) {
    switch (message) {
    case WM_CREATE:
        OnCreate();
        return 0;
    case WM_READING:
        OnReading();
        return 0;
    case WM_SIZE:
        if (wp != SIZE_MINIMIZED) { // nothing to lay out in no room
            Layout();
        }
        return 0;
    case WM_DPICHANGED: {
        dpi_ = HIWORD(wp);
        SetFonts();
        const RECT* suggested = reinterpret_cast<const RECT*>(lp);
        SetWindowPos(window_, nullptr, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        Layout();
        return 0;
    }
    case WM_GETMINMAXINFO: {
        RECT frame = {0, 0, Px(MinWidthPx), Px(MinHeightPx)};
        AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE)), FALSE,
                           0);
        auto* info = reinterpret_cast<MINMAXINFO*>(lp);
        info->ptMinTrackSize = {frame.right - frame.left, frame.bottom - frame.top};
        return 0;
    }
    case WM_ERASEBKGND:
        return 1; // the paint covers every pixel
    case WM_PAINT: {
        PAINTSTRUCT ps;
        const HDC dc = BeginPaint(window_, &ps);
        PaintBuffered(dc);
        EndPaint(window_, &ps);
        return 0;
    }
    case WM_PRINTCLIENT: {
        RECT client;
        GetClientRect(window_, &client);
        Paint(reinterpret_cast<HDC>(wp), client.right, client.bottom);
        return 0;
    }
    case WM_DRAWITEM:
        if (wp == StatusControlId) {
            DrawStatus(*reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
            return TRUE;
        }
        break;
    case WM_DESTROY:
        reader_.reset();
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window_, message, wp, lp);
}

void BandView::OnCreate() {
    dpi_ = WindowDpi(window_);
    // Drawn by the window, as the lines Layout fits to its width; its text is the whole line.
    status_ = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_OWNERDRAW, 0, 0, 0, 0,
                              window_, reinterpret_cast<HMENU>(StatusControlId),
                              GetModuleHandleW(nullptr), nullptr);
    SetFonts();
    UpdateStatus(ClockMs());
    reader_ = std::make_unique<Reader>(window_);
}

void BandView::SetFonts() {
    LOGFONTW face = {};
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof metrics;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        face = metrics.lfMessageFont;
    } else {
        GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof face, &face);
    }
    face.lfHeight = -MulDiv(FontPoints, static_cast<int>(dpi_), 72);
    face.lfWidth = 0;
    const HFONT font = CreateFontIndirectW(&face);
    SendMessageW(status_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (font_ != nullptr) {
        DeleteObject(font_);
    }
    font_ = font;
}

void BandView::OnReading() {
    const RegionReading r = reader_->Take();
    const double now = ClockMs();
    watch_.Update(r.state, r.levels, now);
    regionError_ = r.state == RegionState::Unusable ? WindowsErrorText(r.error) : "";

    BandLevels levels = {};
    if (r.state == RegionState::Open) {
        std::memcpy(levels, r.levels, BandCount);
    }
    peaks_.Update(levels, now);
    const bool falling = peaks_.AnyFalling(now);
    // Redrawn when a level moves or a marker falls (once more when the last one has landed);
    // nothing is drawn while the view holds still.
    if (std::memcmp(levels, shown_, BandCount) != 0 || falling || peaksFalling_) {
        std::memcpy(shown_, levels, BandCount);
        InvalidateRect(window_, nullptr, FALSE);
    }
    peaksFalling_ = falling;
    UpdateStatus(now);
}

void BandView::UpdateStatus(double nowMs) {
    Diagnosis diagnosis;
    if (watch_.NeedsDiagnosis(nowMs)) {
        Findings f;
        AddRegionFindings(watch_, nowMs, f);
        if (NeedsSettingsFindings(f)) {
            if (nowMs - settingsProbedMs_ >= SettingsPeriodMs) {
                AddSettingsFindings(settings_);
                settingsProbedMs_ = nowMs;
            }
            f.player = settings_.player;
            f.settings = settings_.settings;
            f.pluginFileThere = settings_.pluginFileThere;
            f.choice = settings_.choice;
        }
        f.playerRunning = PlayerWindowFound();
        f.regionError = regionError_;
        diagnosis = Diagnose(f, language_);
    }
    const std::wstring text = WideFromUtf8(StatusLine(watch_, nowMs, diagnosis, language_));
    if (text != statusText_) {
        statusText_ = text;
        SetWindowTextW(status_, text.c_str());
        Layout(); // the sentence may take more lines, or fewer
    }
}

// The status line at the bottom, as many lines high as its text needs at the window's width, up
// to a third of the window's height (cut with an ellipsis beyond); the bars take the rest.
void BandView::Layout() {
    RECT client;
    GetClientRect(window_, &client);
    const int margin = Px(MarginPx);
    const int padding = Px(StatusPaddingPx);
    const int width = std::max(1, static_cast<int>(client.right) - 2 * margin);
    const HDC dc = GetDC(status_);
    const HGDIOBJ old = SelectObject(dc, font_);
    TEXTMETRICW metrics;
    GetTextMetricsW(dc, &metrics);
    lineHeight_ = std::max(1, static_cast<int>(metrics.tmHeight));
    const int room = static_cast<int>(client.bottom) / StatusShareDivisor - 2 * padding;
    const std::size_t maxLines = static_cast<std::size_t>(std::max(1, room / lineHeight_));
    const MeasureText measure = [dc](std::u16string_view text) {
        SIZE size = {0, 0};
        GetTextExtentPoint32W(dc, reinterpret_cast<const wchar_t*>(text.data()),
                              static_cast<int>(text.size()), &size);
        return static_cast<int>(size.cx);
    };
    const std::u16string text(statusText_.begin(), statusText_.end());
    statusLines_.clear();
    for (const std::u16string& line : FitLines(text, width, maxLines, measure)) {
        statusLines_.emplace_back(line.begin(), line.end());
    }
    SelectObject(dc, old);
    ReleaseDC(status_, dc);
    const int textHeight = static_cast<int>(statusLines_.size()) * lineHeight_;
    statusHeight_ = textHeight + 2 * padding;
    MoveWindow(status_, margin, client.bottom - statusHeight_ + padding, width, textHeight, TRUE);
    InvalidateRect(status_, nullptr, FALSE);
    InvalidateRect(window_, nullptr, FALSE);
}

void BandView::DrawStatus(const DRAWITEMSTRUCT& item) const {
    const RECT& box = item.rcItem;
    Fill(item.hDC, box.left, box.top, box.right, box.bottom, BackgroundColour);
    const HGDIOBJ old = SelectObject(item.hDC, font_);
    SetBkMode(item.hDC, TRANSPARENT);
    SetTextColor(item.hDC, Colour(StatusColour));
    int y = box.top;
    for (const std::wstring& line : statusLines_) {
        ExtTextOutW(item.hDC, box.left, y, ETO_CLIPPED, &box, line.c_str(),
                    static_cast<UINT>(line.size()), nullptr);
        y += lineHeight_;
    }
    SelectObject(item.hDC, old);
}

void BandView::PaintBuffered(HDC dc) {
    RECT client;
    GetClientRect(window_, &client);
    const SIZE size = {std::max<LONG>(client.right, 1), std::max<LONG>(client.bottom, 1)};
    if (buffer_ == nullptr || size.cx != bufferSize_.cx || size.cy != bufferSize_.cy) {
        if (buffer_ == nullptr) {
            buffer_ = CreateCompatibleDC(dc);
        } else {
            SelectObject(buffer_, oldBitmap_);
            DeleteObject(bitmap_);
        }
        bitmap_ = CreateCompatibleBitmap(dc, size.cx, size.cy);
        oldBitmap_ = SelectObject(buffer_, bitmap_);
        bufferSize_ = size;
    }
    Paint(buffer_, size.cx, size.cy);
    BitBlt(dc, 0, 0, size.cx, size.cy, buffer_, 0, 0, SRCCOPY);
}

// Each band's slot is a twentieth of the width: its track the full height of the plot, its bar
// rising from the bottom to level / 255 of it, its peak marker's top edge at the peak level;
// the centre frequency below, centred on the slot, for every band where the labels fit side by
// side, else for every second, fourth, ... band (none where not even every twentieth fits).
void BandView::Paint(HDC dc, int width, int height) {
    Fill(dc, 0, 0, width, height, BackgroundColour);
    const double now = ClockMs();
    const HGDIOBJ oldFont = SelectObject(dc, font_);
    TEXTMETRICW metrics;
    GetTextMetricsW(dc, &metrics);
    const int lineHeight = metrics.tmHeight;

    const int margin = Px(MarginPx);
    const int left = margin;
    const int right = std::max(left + static_cast<int>(BandCount), width - margin);
    const double slot = static_cast<double>(right - left) / BandCount;
    std::wstring labels[BandCount];
    int labelWidths[BandCount];
    int widest = 0;
    for (std::size_t b = 0; b < BandCount; ++b) {
        labels[b] = std::to_wstring(BandCentreHz(b));
        SIZE size = {0, 0};
        GetTextExtentPoint32W(dc, labels[b].c_str(), static_cast<int>(labels[b].size()), &size);
        labelWidths[b] = size.cx;
        widest = std::max(widest, static_cast<int>(size.cx));
    }
    int step = 0; // no labels
    for (const int s : LabelSteps) {
        if (widest + Px(LabelGapPx) <= s * slot) {
            step = s;
            break;
        }
    }
    const int labelsBottom = height - statusHeight_;
    const int labelsTop = labelsBottom - (step > 0 ? lineHeight : 0) - Px(LabelGapPx);
    const int top = margin;
    const int baseline = std::max(top, labelsTop - Px(LabelGapPx));
    const int plot = baseline - top;

    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, Colour(LabelColour));
    for (std::size_t b = 0; b < BandCount; ++b) {
        const int x0 = left + static_cast<int>(std::lround(b * slot));
        const int x1 = left + static_cast<int>(std::lround((b + 1) * slot));
        const int gap = std::max(1, (x1 - x0) / 5);
        const int barLeft = x0 + gap / 2;
        const int barRight = x1 - (gap - gap / 2);
        const int bar = (shown_[b] * plot + MaxLevel / 2) / MaxLevel;
        const int peak = static_cast<int>(std::lround(peaks_.At(b, now) * plot / MaxLevel));
        Fill(dc, barLeft, top, barRight, baseline - bar, TrackColour);
        Fill(dc, barLeft, baseline - bar, barRight, baseline, BarColour);
        if (peak > 0) {
            Fill(dc, barLeft, baseline - peak, barRight,
                 baseline - peak + std::min(peak, Px(PeakMarkerPx)), PeakColour);
        }
        if (step > 0 && b % static_cast<std::size_t>(step) == 0) {
            // Centred on its slot, and moved in where that would leave the window.
            const int centre = (x0 + x1) / 2;
            const int x =
                std::clamp(centre - labelWidths[b] / 2, 0, std::max(0, width - labelWidths[b]));
            const RECT box = {x, labelsTop + Px(LabelGapPx), x + labelWidths[b],
                              labelsTop + Px(LabelGapPx) + lineHeight};
            ExtTextOutW(dc, x, box.top, ETO_CLIPPED, &box, labels[b].c_str(),
                        static_cast<UINT>(labels[b].size()), nullptr);
        }
    }
    SelectObject(dc, oldFont);
}

} // namespace

const wchar_t* BandViewTitle(Language language) {
    return language == Language::Russian ? L"Полосы Quorvantis" : L"Quorvantis bands";
}

int RunBandViewWindow(HINSTANCE instance, int show, Language language) {
    WNDCLASSEXW cls = {};
    cls.cbSize = sizeof cls;
    cls.lpfnWndProc = BandView::Proc;
    cls.hInstance = instance;
    cls.hIcon = LoadIconW(instance, L"MAINICON");
    cls.hIconSm = cls.hIcon;
    cls.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    cls.lpszClassName = BandViewClass;
    if (!RegisterClassExW(&cls)) {
        return 1;
    }
    BandView view(language);
    const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    const int dpi = static_cast<int>(WindowDpi(nullptr));
    RECT frame = {0, 0, MulDiv(InitialWidthPx, dpi, BaseDpi),
                  MulDiv(InitialHeightPx, dpi, BaseDpi)};
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    const HWND window = CreateWindowExW(
        0, BandViewClass, BandViewTitle(language), style, CW_USEDEFAULT, CW_USEDEFAULT,
        frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, instance, &view);
    if (window == nullptr) {
        return 1;
    }
    ShowWindow(window, show);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
