/*
 * Finds a visible window by exact class name, among one thread's windows or all top-level ones,
 * and can answer a dialog box. Each search passes a Search record through the enumeration to
 * Match, which fills in the result.
 */
#include "dialogs.h"

#include <cwchar>

namespace {

constexpr wchar_t DialogClass[] = L"#32770"; // the system's class of dialog boxes

struct Search {
    DWORD processId; // 0: any (the thread's own enumeration)
    const wchar_t* windowClass;
    HWND found;
};

BOOL CALLBACK Match(HWND window, LPARAM param) {
    auto& search = *reinterpret_cast<Search*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t cls[256] = L""; // the longest a class name can be
    GetClassNameW(window, cls, 256);
    // A process id of 0 skips the owner test, since EnumThreadWindows has already limited the
    // windows to one thread.
    if ((search.processId == 0 || owner == search.processId) &&
        std::wcscmp(cls, search.windowClass) == 0 && IsWindowVisible(window)) {
        search.found = window;
        // FALSE ends the enumeration, so the first match is kept.
        return FALSE;
    }
    return TRUE;
}

} // namespace

HWND FindDialogOfThread(DWORD threadId) {
    Search search = {0, DialogClass, nullptr};
    EnumThreadWindows(threadId, Match, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND FindDialogOfProcess(DWORD processId) {
    return FindWindowOfProcess(processId, DialogClass);
}

HWND FindWindowOfProcess(DWORD processId, const wchar_t* windowClass) {
    Search search = {processId, windowClass, nullptr};
    EnumWindows(Match, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

void DismissDialog(HWND box) {
    // Posted, not sent, so the caller does not wait for the box to close.
    PostMessageW(box, WM_COMMAND, IDOK, 0);
}
