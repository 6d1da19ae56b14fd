// Message boxes and other dialog boxes (window class "#32770") found on screen and closed, as a
// user would: for the boxes a plug-in's Config opens. Also a program's window by its class.
#pragma once

#include <windows.h>

// The first visible dialog box of a thread, or of any thread of a process; NULL if none.
HWND FindDialogOfThread(DWORD threadId);
HWND FindDialogOfProcess(DWORD processId);
// The first visible top-level window of a process that is of the class `windowClass`.
HWND FindWindowOfProcess(DWORD processId, const wchar_t* windowClass);
// Presses its OK button: the box closes and the call that opened it returns.
void DismissDialog(HWND box);
