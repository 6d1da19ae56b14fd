#include "install_entry.h"

namespace {

// FNV-1a, 64 bits: the offset basis and the prime of its published parameters.
constexpr std::uint64_t FnvOffsetBasis = 14695981039346656037ull;
constexpr std::uint64_t FnvPrime = 1099511628211ull;

} // namespace

void FolderEntryHash(std::u16string_view folder, char16_t (&digits)[EntryHashDigits + 1]) {
    std::uint64_t hash = FnvOffsetBasis;
    for (const char16_t unit : folder) {
        hash = (hash ^ (unit & 0xFFu)) * FnvPrime;
        hash = (hash ^ (unit >> 8)) * FnvPrime;
    }
    for (std::size_t i = 0; i < EntryHashDigits; ++i) {
        const unsigned nibble =
            static_cast<unsigned>(hash >> (4 * (EntryHashDigits - 1 - i))) & 0xFu;
        digits[i] = static_cast<char16_t>(nibble < 10 ? u'0' + nibble : u'A' + nibble - 10);
    }
    digits[EntryHashDigits] = u'\0';
}
