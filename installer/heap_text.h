// Wide text in blocks of the process heap, for ini_helper.dll's Win32 code, which has no C++
// runtime: no std::wstring, and no view operation that could throw.
#pragma once

#include "settings_win32.h"

#include <windows.h>

#include <initializer_list>
#include <string_view>

inline wchar_t* Wide(HeapBuffer& block) {
    return reinterpret_cast<wchar_t*>(block.data());
}

inline std::u16string_view ViewOf(const HeapBuffer& block) {
    return {reinterpret_cast<const char16_t*>(block.view().data()), block.size() / sizeof(wchar_t)};
}

// `out` = the parts one after the other, NUL-terminated (not counted in its size); false when
// the heap has no room. No part may lie in `out`: growing it may move its bytes.
bool Join(HeapBuffer& out, std::initializer_list<std::u16string_view> parts);

// view.substr(from, count), which would throw where `from` is past the end.
std::u16string_view Part(std::u16string_view view, std::size_t from,
                         std::size_t count = std::u16string_view::npos);

// Names as the file system compares them: equal but for case.
bool SameNameIgnoringCase(std::u16string_view a, std::u16string_view b);

// The last part of a path, and all before its last separator.
std::u16string_view FileNameOf(std::u16string_view path);
std::u16string_view FolderOf(std::u16string_view path);

// `path` (full, in its plain form) with the \\?\ prefix (\\?\UNC\ for a share), so that the
// Win32 file functions take it whatever its length: for the names the installer makes beside
// a file, which may be longer than the file's own.
bool LongPath(HeapBuffer& out, std::u16string_view path);
