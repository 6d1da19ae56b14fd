// The clause each message of the installer ends with, for the errors users meet: a full disk,
// a file in use, read-only, a link, a device, and the system's own words for the rest.
#include "file_words.h"

#include "memory_platform.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs DescribeFileError over a table of errors and compares its whole sentence with the expected
// one. Each row supplies the error number, the path, the system's own text and the language; the
// one test below has the sentence written into a local buffer and compares it as UTF-8.
struct WordsCase {
    const char* name;
    // A plain number, so that a row can also give a code such as 1117, which has no sentence of
    // its own here.
    std::uint32_t error;
    std::u16string path;
    // Empty when the system has no text for the error; the sentence then falls back to the number,
    // as in NoSystemWords.
    std::u16string systemText;
    Language language;
    const char* words;
};

const std::u16string Ini = u"C:\\Winamp\\winamp.ini";

// Link and DeviceWhateverTheError give the same error and differ only in the path: a last
// component of COM1 decides the sentence before the error does.
const WordsCase WordsCases[] = {
    {"DiskFull", FileError::DiskFull, Ini, u"", Language::English,
     "C:\\Winamp\\winamp.ini could not be written whole: the disk is full"},
    {"DiskFullInRussian", FileError::DiskFull, Ini, u"", Language::Russian,
     "файл C:\\Winamp\\winamp.ini не удалось записать целиком: диск заполнен"},
    {"InUse", FileError::SharingViolation, Ini, u"", Language::English,
     "C:\\Winamp\\winamp.ini is in use by another program"},
    {"ReadOnly", FileError::FileReadOnly, Ini, u"", Language::English,
     "C:\\Winamp\\winamp.ini is read-only"},
    {"AccessDenied", FileError::AccessDenied, Ini, u"", Language::English,
     "you may not write C:\\Winamp\\winamp.ini (access is denied)"},
    {"Link", FileError::ReparsePoint, Ini, u"", Language::English,
     "C:\\Winamp\\winamp.ini is a link to another file, which Setup does not write through"},
    {"DeviceWhateverTheError", FileError::ReparsePoint, u"C:\\Winamp\\COM1", u"", Language::English,
     "C:\\Winamp\\COM1 names the device COM1, not a file"},
    {"SystemWords", 1117, Ini, u"The request failed due to a fatal device hardware error",
     Language::English,
     "C:\\Winamp\\winamp.ini: The request failed due to a fatal device hardware error"},
    {"NoSystemWords", 1117, Ini, u"", Language::Russian,
     "C:\\Winamp\\winamp.ini: ошибка Windows 1117"},
};

class FileWords : public testing::TestWithParam<WordsCase> {};

TEST_P(FileWords, SayWhatWentWrongWithTheFile) {
    const WordsCase& c = GetParam();
    char16_t text[512];
    DescribeFileError(c.error, c.path, c.systemText, text, 512, c.language);
    EXPECT_EQ(memoryplatform::Utf8(text), c.words);
}

INSTANTIATE_TEST_SUITE_P(Installer, FileWords, testing::ValuesIn(WordsCases),
                         [](const testing::TestParamInfo<WordsCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
