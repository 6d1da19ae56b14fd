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

namespace {

// RFC 4648's test vectors and a line of a UTF-8 winamp.ini; the expected texts were computed
// apart from this code (Python's base64 module).
struct Base64Case {
    std::string bytes;
    std::u16string text;
};

const Base64Case Base64Cases[] = {
    {"", u""},
    {"f", u"Zg=="},
    {"fo", u"Zm8="},
    {"foo", u"Zm9v"},
    {"visplugin_name=\"vis_caf\xc3\xa9.dll\"  ", u"dmlzcGx1Z2luX25hbWU9InZpc19jYWbDqS5kbGwiICA="},
    {std::string("\0\xff\x10", 3), u"AP8Q"},
};

TEST(Base64, EncodesAndDecodesEveryByte) {
    for (const Base64Case& c : Base64Cases) {
        std::u16string text(Base64Length(c.bytes.size()), u'?');
        EncodeBase64(c.bytes, text.data());
        EXPECT_EQ(text, c.text);
        std::string bytes(c.text.size() / 4 * 3, '?');
        std::size_t size = 0;
        ASSERT_TRUE(DecodeBase64(c.text, bytes.data(), size));
        EXPECT_EQ(bytes.substr(0, size), c.bytes);
    }
}

TEST(Base64, RefusesWhatIsNoPaddedBase64) {
    char out[8];
    std::size_t size = 0;
    for (const std::u16string_view bad : {u"Zg=", u"Zg=A", u"Zg==Zg==", u"Z!==", u"Zm9v\r\n"}) {
        EXPECT_FALSE(DecodeBase64(bad, out, size)) << std::string(bad.begin(), bad.end());
    }
}

} // namespace
