// The profile reader and the winamp.ini editor against the profile functions themselves: for
// each file of the table, written to disk as it stands, every lookup must give what
// GetPrivateProfileStringW and GetPrivateProfileIntW give for the same file, section and key;
// and after the editor sets (then removes) one key, GetPrivateProfileStringW must read the new
// value (then none) and every other lookup what it read before.
#include "profile_text.h"
#include "program_folder.h"
#include "text.h"
#include "winamp_ini.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A file's bytes, NULs included.
template <std::size_t N> std::string Bytes(const char (&text)[N]) {
    // N counts the NUL that ends the literal, so N - 1 is the length: Bytes("") has N = 1 and
    // gives an empty string. The length must be passed, because a string built from the pointer
    // alone would end at the first NUL and cut NulInAKey's file after its first k.
    return std::string(text, N - 1);
}

struct Lookup {
    std::string section;
    std::string key;
};

struct AgreementCase {
    const char* name;
    std::string file;
    std::vector<Lookup> lookups;
    // Written without blanks around the names: EditorSetsWhatThePlayerThenReads passes only the
    // lookup's names through ProfileLookupName and compares these as they stand.
    Lookup edit; // the key the editor sets, then removes
};

// Stays above AgreementCases: objects of one source file are initialised in the order of their
// definitions, and the table copies this one.
const Lookup WK = {"W", "k"};

// The keys named by these letters, in [W].
std::vector<Lookup> KeysOfW(const char* letters) {
    std::vector<Lookup> lookups;
    for (const char* c = letters; *c != '\0'; ++c) {
        lookups.push_back({"W", std::string(1, *c)});
    }
    return lookups;
}

// Each row runs once in each TEST_P, and its name ends the test's name, so names must be unique
// and made of letters, digits and underscores. In the literals a \x escape takes every hex digit
// after it: a text such as \xA0 followed by the letter b has to be split into two adjacent
// literals.
const AgreementCase AgreementCases[] = {
    {"CrLineEnds", Bytes("[W]\rk=1\rj=2"), {WK, {"W", "j"}}, WK},
    {"LfLineEnds", Bytes("[W]\nk=1\nj=2\n"), {WK, {"W", "j"}}, WK},
    {"CrLfLineEnds", Bytes("[W]\r\nk=1\r\nj=2\r\n"), {WK, {"W", "j"}}, WK},
    {"MixedLineEnds",
     Bytes("[W]\r\n\r\na=1\n\rb=2\r\r\nc=3\n\nk=4"),
     {{"W", "a"}, {"W", "b"}, {"W", "c"}, WK},
     WK},
    {"CrInsideAValue", Bytes("[W]\r\nk=a\rb=c\r\n"), {WK, {"W", "b"}}, WK},
    {"HeaderToTheLastBracket",
     Bytes("[Winamp]x]\r\nk=1\r\n"),
     {{"Winamp", "k"}, {"Winamp]x", "k"}},
     {"Winamp", "k"}},
    {"TextAfterTheLastBracket",
     Bytes("[W] ; [x]\r\nk=1\r\n"),
     {WK, {"W] ; [x", "k"}},
     {"W] ; [x", "k"}},
    {"HeaderFollowedByEquals", Bytes("[W]=x\r\nk=1\r\n"), {WK, {"W]=x", "k"}}, WK},
    {"BracketWithoutClose",
     Bytes("[W]\r\n[X\r\nk=1\r\n[Y=5\r\n[\r\n"),
     {WK, {"X", "k"}, {"W", "[X"}, {"W", "[Y"}, {"W", "["}},
     WK},
    {"BlanksInsideBrackets", Bytes(" [ W\t] \r\nk=1\r\n"), {WK, {" W ", "k"}}, WK},
    {"NulInAKey", Bytes("[W]\r\nk\0ey=1\r\nj \0x=2\r\n"), {WK, {"W", "key"}, {"W", "j"}}, WK},
    {"NulInAValue",
     Bytes("[W]\r\nk=ab\0cd\r\nq=\"ab\"\0x\r\nr=\"ab\0\"\r\ns= \0x\r\n"),
     {WK, {"W", "q"}, {"W", "r"}, {"W", "s"}},
     WK},
    {"NulInASectionName",
     Bytes("[Win\0amp]\r\nk=1\r\n[X \0y]\r\nk=2\r\n"),
     {{"Win", "k"}, {"Winamp", "k"}, {"X", "k"}},
     {"Win", "k"}},
    {"NulBeforeALine", Bytes("[W]\r\n\0k=1\r\n\0[X]\r\nj=2\r\n"), {WK, {"X", "j"}, {"W", "j"}}, WK},
    {"SpacesAndTabs", Bytes("[W]\r\n \tk \t= \tv w\t \r\n"), {WK}, WK},
    {"OtherBlanks", Bytes("\v[W]\x1A\r\n\vk\f=\x1Av\x1A\v\r\n\fj\f=\f\r\n"), {WK, {"W", "j"}}, WK},
    {"BytesThatAreNoBlanks",
     Bytes("[W]\r\n\xA0k\xA0=1\r\n\x1Cj=2\r\n\x1Fm\x1F=3\x1F\r\n\x85n=4\r\n"),
     {WK, {"W", "\xA0k\xA0"}, {"W", "j"}, {"W", "\x1Fm\x1F"}, {"W", "n"}},
     {"W", "j"}},
    {"Quotes",
     Bytes("[W]\r\na=\"x y\"\r\nb='x'\r\nc=\"x'\r\nd=\"\r\ne=\"\"\r\nf= \" x \" \r\n"
           "g=\"a\"b\"\r\nh='\r\ni=''\r\nj=x\"\r\nk=1\r\n"),
     KeysOfW("abcdefghijk"), WK},
    {"DuplicateSections",
     Bytes("[W]\r\nk=1\r\n[X]\r\nk=3\r\n[w]\r\nk=2\r\nj=4\r\n"),
     {WK, {"W", "j"}, {"X", "k"}},
     WK},
    {"EmptyFirstSectionOfTheName", Bytes("[W]\r\n[W]\r\nk=2\r\n"), {WK}, WK},
    {"DuplicateKeys", Bytes("[W]\r\nk=1\r\nK=2\r\nk=3\r\n"), {WK}, WK},
    {"Utf8ByteOrderMark",
     Bytes("\xEF\xBB\xBF[W]\r\nk=\xD0\x96 \xD0\xB6\r\n[\xD0\x96]\r\nj=1\r\n"),
     {WK, {"\xEF\xBB\xBF[W]", "k"}},
     WK},
    {"HalfAByteOrderMark", Bytes("\xEF\xBB[W]\r\nk=1\r\n"), {WK, {"", "\xEF\xBB[W]"}}, WK},
    {"AsciiCase", Bytes("[WINAMP]\r\nVisDir=x\r\n"), {{"winamp", "visdir"}}, {"Winamp", "VISDir"}},
    {"OtherLettersKeepTheirCase",
     Bytes("[W]\r\n\xC6=1\r\n\xE6=2\r\nk=3\r\n"),
     {{"W", "\xC6"}, {"W", "\xE6"}, WK},
     WK},
    {"Comments",
     Bytes("[W]\r\n;k=1\r\n#j=2\r\n// m=3\r\nk=4\r\n"),
     {{"W", ";k"}, WK, {"W", "#j"}, {"W", "// m"}},
     WK},
    {"EmptyValues", Bytes("[W]\r\nk=\r\nj =  \r\n"), {WK, {"W", "j"}}, WK},
    {"KeyWithoutEquals", Bytes("[W]\r\nk\r\nk=1\r\nj\r\n"), {WK, {"W", "j"}}, WK},
    {"EmptyKeyNames", Bytes("[W]\r\n=1\r\n  =2\r\nk=3\r\n"), {{"W", ""}, WK}, WK},
    {"KeysAboveTheFirstHeader",
     Bytes("k=1\r\n[W]\r\nj=2\r\n[]\r\nm=3\r\n"),
     {{"", "k"}, {" ", "k"}, WK, {"", "m"}},
     WK},
    {"LookupNamesTrimmed", Bytes("[W]\r\nk=1\r\n"), {{" W\t", "  k "}}, WK},
    {"ValueHoldsEqualsAndSpaces",
     Bytes("[W]\r\nk=a = b\r\nmy key = v\r\n"),
     {WK, {"W", "my key"}},
     WK},
    {"Integers",
     Bytes("[W]\r\na=0x1F\r\nb=-12\r\nc= +7x\r\nd=0b101\r\ne=0o17\r\nf=010\r\ng=abc\r\nh=\r\n"
           "i=\"5\"\r\nj=4294967297\r\nk=1\r\n"),
     KeysOfW("abcdefghijk"), WK},
    {"LastLineWithoutLineEnd", Bytes("[W]\r\nj=1\r\nk=2"), {WK, {"W", "j"}}, WK},
    {"MissingSection", Bytes("[X]\r\nk=1"), {WK, {"X", "k"}}, WK},
    {"EmptyFile", Bytes(""), {WK}, WK},
    {"LongValue", "[W]\r\nk=" + std::string(3000, 'v') + "\r\n", {WK}, WK},
};

// The default for a key that is not found, which keeps it apart from an empty value: "k=" must
// read as "", a missing k as "<absent>". OurString returns the same text, so both sides agree on a
// missing key.
constexpr wchar_t Absent[] = L"<absent>";
// In characters, the closing NUL included. It must stay above the longest value in the table, the
// 3000 characters of LongValue, or the profile function would cut the value.
constexpr DWORD ValueCapacity = 8192;
// Both sides get the same fallback, and no value in the Integers row is 42, so a fallback there
// can't pass for a number that was read.
constexpr INT IntFallback = 42;
// No quotes and no blanks at the ends: the profile functions strip those, and the value would not
// come back as it was set.
const char EditedValue[] = "edited value";

std::wstring Wide(UINT codePage, std::string_view bytes) {
    // MultiByteToWideChar treats a length of 0 as an error, so an empty value never reaches it.
    if (bytes.empty()) {
        return {};
    }
    const int size = static_cast<int>(bytes.size());
    // The first call only counts the UTF-16 units, the second fills them in. With the length
    // given, no closing NUL is counted: the two UTF-8 bytes D0 96 make a string of one unit.
    std::wstring wide(
        static_cast<std::size_t>(MultiByteToWideChar(codePage, 0, bytes.data(), size, nullptr, 0)),
        L'\0');
    MultiByteToWideChar(codePage, 0, bytes.data(), size, wide.data(),
                        static_cast<int>(wide.size()));
    return wide;
}

// A name as the profile functions get it from a program: ANSI text, up to a NUL.
std::wstring WideName(const std::string& name) {
    return Wide(CP_ACP, std::string_view(name.c_str()));
}

// What the profile functions read from `path`.
std::wstring TheirString(const fs::path& path, const Lookup& lookup) {
    std::wstring value(ValueCapacity, L'\0');
    const DWORD length =
        GetPrivateProfileStringW(WideName(lookup.section).c_str(), WideName(lookup.key).c_str(),
                                 Absent, value.data(), ValueCapacity, path.wstring().c_str());
    // The returned length leaves out the closing NUL, so a missing key shrinks the 8192 characters
    // to the 8 of "<absent>".
    value.resize(length);
    return value;
}
INT TheirInt(const fs::path& path, const Lookup& lookup) {
    // The function returns an unsigned number; the cast turns 4294967284 back into the -12 of the
    // Integers row.
    return static_cast<INT>(GetPrivateProfileIntW(WideName(lookup.section).c_str(),
                                                  WideName(lookup.key).c_str(), IntFallback,
                                                  path.wstring().c_str()));
}

// What the reader reads from `bytes`, decoded as the profile functions decode the file.
std::wstring OurString(const std::string& bytes, const Lookup& lookup) {
    const ProfileText text(bytes);
    std::string_view value;
    if (!text.GetString(lookup.section, lookup.key, value)) {
        return Absent;
    }
    // The value is a view that owns no bytes, so it is converted here, while the text it came from
    // still exists.
    return Wide(text.Encoding() == ProfileEncoding::Utf8 ? CP_UTF8 : CP_ACP, value);
}
INT OurInt(const std::string& bytes, const Lookup& lookup) {
    // Not looked at afterwards: a missing key shows as IntFallback, just as it does in TheirInt.
    bool present = false;
    return ProfileText(bytes).GetInt(lookup.section, lookup.key, IntFallback, present);
}

std::string Edit(const std::string& bytes, const Lookup& where, const IniEdit& edit) {
    std::string out;
    // The lambda captures nothing, so the output string reaches it through the context pointer;
    // the pieces are joined in the order they come.
    const IniWriter append = [](void* context, std::string_view piece) {
        static_cast<std::string*>(context)->append(piece);
    };
    // EXPECT and not ASSERT, which can't be used in a function that returns a value. After a
    // failure the caller goes on with whatever was written so far.
    EXPECT_EQ(EditIniSection(bytes, where.section, &edit, 1, append, &out), IniEditResult::Done);
    return out;
}

std::string Describe(const Lookup& lookup) {
    return "[" + lookup.section + "] " + lookup.key;
}

class ProfileAgreement : public testing::TestWithParam<AgreementCase> {
protected:
    void SetUp() override {
        // A folder of the test's own: ctest runs the tests side by side.
        const testing::TestInfo& test = *testing::UnitTest::GetInstance()->current_test_info();
        // For a parameterized test both names hold a slash, as in Files/ProfileAgreement, so the
        // path is several folders deep and needs create_directories.
        folder = fs::path(ThisProgramFolder()) / L"profile agreement" / test.test_suite_name() /
                 test.name();
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override {
        // With an error code remove_all does not throw, so a file that can't be deleted yet does
        // not fail the test.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    // Each file has a name of its own: the profile functions keep the files they read.
    fs::path Write(const char* name, const std::string& bytes) {
        const fs::path path = folder / (std::string(name) + ".ini");
        // Binary, since text mode would write each \n as \r\n and spoil the rows about line ends.
        // The unnamed stream is closed at the end of this statement, so the file is complete
        // before a profile function opens it.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // The reader's view of `bytes` against the profile functions' of the same file.
    void ExpectSameView(const char* name, const std::string& bytes) {
        const fs::path path = Write(name, bytes);
        for (const Lookup& lookup : GetParam().lookups) {
            EXPECT_EQ(Utf8FromWide(OurString(bytes, lookup)),
                      Utf8FromWide(TheirString(path, lookup)))
                << name << " file, " << Describe(lookup);
            EXPECT_EQ(OurInt(bytes, lookup), TheirInt(path, lookup))
                << name << " file, " << Describe(lookup);
        }
    }

    fs::path folder;
};

TEST_P(ProfileAgreement, ReaderSeesWhatTheProfileFunctionsSee) {
    ExpectSameView("original", GetParam().file);
}

TEST_P(ProfileAgreement, EditorSetsWhatThePlayerThenReads) {
    const AgreementCase& c = GetParam();
    // Kept as a file of its own, so that the values from before the edit can still be read once
    // the edited file exists.
    const fs::path original = Write("original", c.file);
    const std::string edited = Edit(c.file, c.edit, {c.edit.key, EditedValue});
    const fs::path path = Write("edited", edited);
    EXPECT_EQ(Utf8FromWide(TheirString(path, c.edit)), EditedValue) << Describe(c.edit);
    for (const Lookup& lookup : c.lookups) {
        // A lookup may name the edited key in another form, as " W\t" and "  k " do for W and k in
        // LookupNamesTrimmed, or winamp and visdir in AsciiCase. Its value is meant to change, so
        // it is left out of the comparison with the original.
        const bool same = ProfileNamesEqual(ProfileLookupName(lookup.section), c.edit.section) &&
                          ProfileNamesEqual(ProfileLookupName(lookup.key), c.edit.key);
        if (!same) {
            // Both values come from the profile functions, so this checks the editor without
            // relying on the project's own reader.
            EXPECT_EQ(Utf8FromWide(TheirString(path, lookup)),
                      Utf8FromWide(TheirString(original, lookup)))
                << Describe(lookup);
        }
    }
    // Writes edited.ini a second time with the same bytes, so what the profile functions may have
    // kept of it still holds.
    ExpectSameView("edited", edited);

    // Starts from the edited text, so the key is there to remove even in rows whose file lacked
    // it, such as EmptyFile.
    const std::string removed = Edit(edited, c.edit, {c.edit.key, {}, true});
    const fs::path removedPath = Write("removed", removed);
    // Every line that could answer for the key must be gone: in DuplicateKeys, with k, K and k
    // again, removing just the first would let the next one show through.
    EXPECT_EQ(TheirString(removedPath, c.edit), Absent) << Describe(c.edit);
    ExpectSameView("removed", removed);
}

INSTANTIATE_TEST_SUITE_P(Files, ProfileAgreement, testing::ValuesIn(AgreementCases),
                         [](const testing::TestParamInfo<AgreementCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
