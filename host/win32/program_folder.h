// Where this program lies: the tools, the tests and the DLL are built side by side.
#pragma once

#include <string>

// The full path of this program's own .exe.
std::wstring ThisProgramPath();
// Its folder, with the trailing backslash: ThisProgramFolder() + L"name.dll" is a sibling.
std::wstring ThisProgramFolder();
