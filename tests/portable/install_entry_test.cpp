// The uninstall entry's name of a player folder: FNV-1a 64 of its UTF-16 bytes. The expected
// digits were computed apart from this code (Python, over the folder's UTF-16LE bytes).
#include "install_entry.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::u16string HashOf(std::u16string_view folder) {
    char16_t digits[EntryHashDigits + 1];
    FolderEntryHash(folder, digits);
    return digits;
}

TEST(FolderEntryHash, MatchesFnv1aOfTheUtf16Bytes) {
    EXPECT_EQ(HashOf(u""), u"CBF29CE484222325"); // the offset basis itself
    EXPECT_EQ(HashOf(u"C:\\PROGRAM FILES\\WINAMP"), u"61B6553FC11CF861");
    EXPECT_EQ(HashOf(u"C:\\МУЗЫКА\\WINAMP"), u"9D71E4CD024541B1");
}

} // namespace
