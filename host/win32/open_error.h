// Why a path a user typed cannot be opened, in words that say what to check: for the tools'
// lines about files and folders.
#pragma once

#include <windows.h>

#include <string>

// What is missing of `fullPath` (a full path), where something is: "no such file", "no such
// folder" (the path itself, where `folderWanted`), or "no such folder as C:\Music\Old" (a folder
// on the way to it, the first one that is not there); empty where the path is there.
std::string MissingText(const std::wstring& fullPath, bool folderWanted = false);

// One line on why opening `fullPath` failed with the system's `error`, with what to check:
// "no such file; check its name and folder", "no such folder as C:\x; check the path", "access
// denied; check that your account may read it", "another program has it open and lets no one
// read it; close that program, then try again", else "cannot open: Windows error N (...)".
std::string OpenErrorText(const std::wstring& fullPath, DWORD error);
