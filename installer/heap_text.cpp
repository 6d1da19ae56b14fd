/*
 * Joins, cuts and compares UTF-16 text without a C++ runtime. Join adds up the lengths, reserves
 * once and copies, and LongPath builds on it. FileNameOf and FolderOf cut with Part where
 * LastSeparator points; their views lie in the caller's text and last no longer than it does.
 */
#include "heap_text.h"

bool Join(HeapBuffer& out, std::initializer_list<std::u16string_view> parts) {
    std::size_t length = 0;
    for (const std::u16string_view part : parts) {
        length += part.size();
    }
    // For "ab" and "c" this reserves 8 bytes, and the size ends as 6.
    if (!out.Reserve((length + 1) * sizeof(wchar_t))) {
        return false;
    }
    wchar_t* text = Wide(out);
    for (const std::u16string_view part : parts) {
        for (const char16_t c : part) {
            *text++ = static_cast<wchar_t>(c);
        }
    }
    *text = L'\0';
    out.resize(length * sizeof(wchar_t));
    return true;
}

std::u16string_view Part(std::u16string_view view, std::size_t from, std::size_t count) {
    if (from > view.size()) {
        from = view.size();
    }
    // Compared with what is left, because from + count could overflow when count is npos.
    return {view.data() + from, count < view.size() - from ? count : view.size() - from};
}

bool SameNameIgnoringCase(std::u16string_view a, std::u16string_view b) {
    // An ordinal comparison does not depend on the user's locale.
    return CompareStringOrdinal(reinterpret_cast<const wchar_t*>(a.data()),
                                static_cast<int>(a.size()),
                                reinterpret_cast<const wchar_t*>(b.data()),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

namespace {

// "C:\a\b.ini" gives 5, so the file name is "b.ini" and the folder "C:\a".
std::size_t LastSeparator(std::u16string_view path) {
    std::size_t i = path.size();
    while (i > 0 && path[i - 1] != u'\\' && path[i - 1] != u'/') {
        --i;
    }
    return i; // after the separator; 0 where there is none
}

} // namespace

std::u16string_view FileNameOf(std::u16string_view path) {
    return Part(path, LastSeparator(path));
}

std::u16string_view FolderOf(std::u16string_view path) {
    const std::size_t after = LastSeparator(path);
    return Part(path, 0, after > 0 ? after - 1 : 0);
}

bool LongPath(HeapBuffer& out, std::u16string_view path) {
    // A share's two leading backslashes are replaced: \\server\share becomes \\?\UNC\server\share.
    if (path.size() >= 2 && path[0] == u'\\' && path[1] == u'\\') {
        return Join(out, {u"\\\\?\\UNC\\", Part(path, 2)});
    }
    return Join(out, {u"\\\\?\\", path});
}
