/*
 * Gives a folder a fixed-length hexadecimal name and carries raw bytes through text as base64. The
 * functions share no state and allocate nothing: each writes into a buffer that its caller has
 * sized, and DecodeBase64 gives back the bytes that EncodeBase64 took.
 */
#include "install_entry.h"

namespace {

// FNV-1a, 64 bits: the offset basis and the prime of its published parameters.
constexpr std::uint64_t FnvOffsetBasis = 14695981039346656037ull;
constexpr std::uint64_t FnvPrime = 1099511628211ull;

constexpr char Base64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char16_t Base64Pad = u'=';

// The value of a base64 digit, or -1.
int Base64Value(char16_t c) {
    if (c >= u'A' && c <= u'Z') {
        return c - u'A';
    }
    if (c >= u'a' && c <= u'z') {
        return c - u'a' + 26;
    }
    if (c >= u'0' && c <= u'9') {
        return c - u'0' + 52;
    }
    return c == u'+' ? 62 : c == u'/' ? 63 : -1;
}

} // namespace

void FolderEntryHash(std::u16string_view folder, char16_t (&digits)[EntryHashDigits + 1]) {
    std::uint64_t hash = FnvOffsetBasis;
    for (const char16_t unit : folder) {
        // u'A' (0x0041) feeds 0x41, then 0x00. The product wraps modulo 2^64, as FNV-1a requires.
        hash = (hash ^ (unit & 0xFFu)) * FnvPrime;
        hash = (hash ^ (unit >> 8)) * FnvPrime;
    }
    for (std::size_t i = 0; i < EntryHashDigits; ++i) {
        // The first digit comes from a shift by 60, the last from a shift by 0, so leading zeros
        // stay and the length is fixed.
        const unsigned nibble =
            static_cast<unsigned>(hash >> (4 * (EntryHashDigits - 1 - i))) & 0xFu;
        digits[i] = static_cast<char16_t>(nibble < 10 ? u'0' + nibble : u'A' + nibble - 10);
    }
    digits[EntryHashDigits] = u'\0';
}

void EncodeBase64(std::string_view bytes, char16_t* out) {
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        // The cast to an unsigned byte comes first: a negative char would spread its sign bits
        // over the other digits. A lone "M" (0x4D) gives the group 0x4D0000, hence "TQ==".
        std::uint32_t group = static_cast<std::uint8_t>(bytes[i]) << 16;
        if (left > 1) {
            group |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
        }
        if (left > 2) {
            group |= static_cast<std::uint8_t>(bytes[i + 2]);
        }
        *out++ = static_cast<char16_t>(Base64Digits[(group >> 18) & 63]);
        *out++ = static_cast<char16_t>(Base64Digits[(group >> 12) & 63]);
        *out++ = left > 1 ? static_cast<char16_t>(Base64Digits[(group >> 6) & 63]) : Base64Pad;
        *out++ = left > 2 ? static_cast<char16_t>(Base64Digits[group & 63]) : Base64Pad;
    }
}

bool DecodeBase64(std::u16string_view text, char* out, std::size_t& size) {
    size = 0;
    if (text.size() % 4 != 0) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        // Padding counts only at the end of the last group; a '=' anywhere else reaches
        // Base64Value, gives -1 and fails the text.
        const std::size_t pads =
            last && text[i + 3] == Base64Pad ? (text[i + 2] == Base64Pad ? 2 : 1) : 0;
        std::uint32_t group = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            const int value = j >= 4 - pads ? 0 : Base64Value(text[i + j]);
            if (value < 0) {
                return false;
            }
            group = group << 6 | static_cast<std::uint32_t>(value);
        }
        out[size++] = static_cast<char>(group >> 16);
        if (pads < 2) {
            out[size++] = static_cast<char>(group >> 8);
        }
        if (pads < 1) {
            out[size++] = static_cast<char>(group);
        }
    }
    return true;
}
