// The name of the uninstall entry of one player folder. Each install into a player folder has
// an entry of its own under HKLM\...\Uninstall, named after the product and its folder, so
// that installs into several players are taken back one by one. Registry key names may hold
// any character but '\' and have at most 255 of them, so the folder is not used as it stands:
// its hash is. Portable and free of any runtime, as winamp_ini is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Hex digits of a 64-bit hash.
constexpr std::size_t EntryHashDigits = 16;

// The 64-bit FNV-1a hash of the folder's UTF-16 code units (each as two bytes, low byte
// first), as EntryHashDigits upper-case hex digits and a NUL. The caller passes the folder in
// one form for all spellings of it: full, plain, upper-cased (ini_helper does).
void FolderEntryHash(std::u16string_view folder, char16_t (&digits)[EntryHashDigits + 1]);
