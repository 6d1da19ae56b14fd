// What an install records in its uninstall entry. Each install into a player folder has an
// entry of its own under HKLM\...\Uninstall, named after the product and its folder, so that
// installs into several players are taken back one by one. Registry key names may hold any
// character but '\' and have at most 255 of them, so the folder is not used as it stands: its
// hash is. The lines of winamp.ini that an install changes are kept in the entry as they were,
// byte for byte, in base64: registry strings are text, and a line is bytes of any code page.
// Portable and free of any runtime, as winamp_ini is.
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

// The length of the base64 form (RFC 4648, with '=' padding) of `size` bytes.
constexpr std::size_t Base64Length(std::size_t size) {
    return (size + 2) / 3 * 4;
}

// `bytes` in base64 into `out`, which holds Base64Length(bytes.size()) characters (no NUL is
// added).
void EncodeBase64(std::string_view bytes, char16_t* out);

// The bytes of the base64 text `text` into `out`, which holds text.size() / 4 * 3 bytes; `size`
// receives their number. False for a text that is no padded base64.
bool DecodeBase64(std::u16string_view text, char* out, std::size_t& size);
