/*
 * Makes the window that stands in for the player and answers a plug-in's requests from the Player
 * and the setup given to Create. Create stores what the answers need, then makes the window with
 * its own address as creation data; Procedure keeps that address with the window and hands each
 * request to Answer. The Player is held by pointer, so it must outlive the requests. The running
 * flag is the one member another thread may set, which is why it goes through interlocked calls.
 */
#include "player_window.h"

#include "text.h"

namespace {

constexpr wchar_t WinampClass[] = L"Winamp v1.x"; // what plug-ins and bandview look for
constexpr wchar_t PlainClass[] = L"VishostPlayerWindow";
constexpr UINT WmWaIpc = WM_USER;

// The requests it answers (lParam of WM_WA_IPC).
enum Request : LPARAM {
    AskVersion = 0,
    AskIsPlaying = 104,
    AskOutputTime = 105,
    AskIniFile = 334,
    AskIniDirectory = 335,
    AskPluginDirectory = 336,
    AskSetVisWindow = 611,
    AskGetVisWindow = 612,
    AskIsVisRunning = 613,
};
constexpr LRESULT WinampVersion = 0x5066; // Winamp 5.66's
// IsPlaying's answers.
constexpr LRESULT Stopped = 0;
constexpr LRESULT Playing = 1;
constexpr LRESULT Paused = 3;
// GetOutputTime's wParam.
constexpr WPARAM PositionMs = 0;
constexpr WPARAM LengthSeconds = 1;

// The answer points into the string's own buffer, so the string must not change once a plug-in may
// hold the pointer.
LRESULT PointerAnswer(const std::string& text) {
    return reinterpret_cast<LRESULT>(text.c_str());
}

} // namespace

PlayerWindow::~PlayerWindow() {
    // Windows lets a window be destroyed only by the thread that created it, so this object must
    // end on the thread that called Create.
    if (window_ != nullptr) {
        DestroyWindow(window_);
    }
}

bool PlayerWindow::Create(bool asWinamp, const PlayerSetup& setup, const Player& player,
                          DWORD& error) {
    // Filled before the window exists, since a request can be answered as soon as it does.
    player_ = &player;
    settingsFile_ = AnsiFromWide(setup.settingsFile);
    settingsFolder_ = AnsiFromWide(setup.settingsFolder);
    pluginFolder_ = AnsiFromWide(setup.pluginFolder);
    WNDCLASSW wc = {};
    wc.lpfnWndProc = asWinamp ? Procedure : DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = asWinamp ? WinampClass : PlainClass;
    // A class left registered by an earlier window in this process is used again, with the
    // procedure it was registered with.
    if (RegisterClassW(&wc) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        error = GetLastError();
        return false;
    }
    // Never shown: it only owns what the plug-in opens and answers what it asks.
    window_ = CreateWindowExW(0, wc.lpszClassName, L"vishost", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                              CW_USEDEFAULT, 320, 200, nullptr, nullptr, wc.hInstance, this);
    error = window_ == nullptr ? GetLastError() : ERROR_SUCCESS;
    return window_ != nullptr;
}

LRESULT CALLBACK PlayerWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    // Null for messages that come before WM_NCCREATE, such as WM_GETMINMAXINFO; those go to the
    // default procedure.
    auto* self = reinterpret_cast<PlayerWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WmWaIpc && self != nullptr) {
        return self->Answer(wParam, lParam);
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT PlayerWindow::Answer(WPARAM wParam, LPARAM request) {
    switch (request) {
    case AskVersion:
        return WinampVersion;
    case AskIsPlaying:
        switch (player_->state()) {
        case Player::State::Playing:
            return Playing;
        case Player::State::Paused:
            return Paused;
        case Player::State::Stopped:
            return Stopped;
        }
        return Stopped;
    case AskOutputTime:
        // Tested before wParam, so position and length are both 0 while stopped.
        if (player_->state() == Player::State::Stopped) {
            return 0;
        }
        if (wParam == PositionMs) {
            return static_cast<LRESULT>(player_->PositionMs());
        }
        // Whole seconds, rounded down: 61999 ms gives 61.
        return wParam == LengthSeconds ? static_cast<LRESULT>(player_->SoundMs() / 1000) : 0;
    case AskIniFile:
        return PointerAnswer(settingsFile_);
    case AskIniDirectory:
        return PointerAnswer(settingsFolder_);
    case AskPluginDirectory:
        return PointerAnswer(pluginFolder_);
    case AskSetVisWindow:
        visWindow_ = reinterpret_cast<HWND>(wParam);
        return 0;
    case AskGetVisWindow:
        return reinterpret_cast<LRESULT>(visWindow_);
    case AskIsVisRunning:
        // Exchanging 0 for 0 changes nothing; it is an atomic read of the flag.
        return InterlockedCompareExchange(&visRunning_, 0, 0);
    default:
        return 0;
    }
}
