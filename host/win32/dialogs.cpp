#include "dialogs.h"

#include <cwchar>

namespace {

constexpr wchar_t DialogClass[] = L"#32770"; // the system's class of dialog boxes

struct Search {
    DWORD processId; // 0: any (the thread's own enumeration)
    HWND found;
};

BOOL CALLBACK Match(HWND window, LPARAM param) {
    auto& search = *reinterpret_cast<Search*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t cls[16] = L"";
    GetClassNameW(window, cls, 16);
    if ((search.processId == 0 || owner == search.processId) &&
        std::wcscmp(cls, DialogClass) == 0 && IsWindowVisible(window)) {
        search.found = window;
        return FALSE;
    }
    return TRUE;
}

} // namespace

HWND FindDialogOfThread(DWORD threadId) {
    Search search = {0, nullptr};
    EnumThreadWindows(threadId, Match, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND FindDialogOfProcess(DWORD processId) {
    Search search = {processId, nullptr};
    EnumWindows(Match, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

void DismissDialog(HWND box) {
    PostMessageW(box, WM_COMMAND, IDOK, 0);
}
