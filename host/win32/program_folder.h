// Where this program lies: the tools, the tests and the DLL are built side by side. And a path
// made full as Windows makes it, against the current folder.
#pragma once

#include <string>

// The full path of this program's own .exe.
std::wstring ThisProgramPath();
// Its folder, with the trailing backslash: ThisProgramFolder() + L"name.dll" is a sibling.
std::wstring ThisProgramFolder();
// `path` as a full path (GetFullPathNameW: against the current folder and drive); `path`
// itself where it cannot be made one.
std::wstring FullPathOf(const std::wstring& path);
