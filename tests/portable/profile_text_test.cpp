// The reader of profile text against the rules the Windows profile functions follow (as Wine's
// GetPrivateProfileStringW showed them): each case gives a file, a lookup and the value the
// lookup gets, or none where GetPrivateProfileStringW gives the caller's default.
#include "profile_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// A file's bytes, NULs included.
template <std::size_t N> std::string Bytes(const char (&text)[N]) {
    // N counts the literal's closing NUL, which N - 1 drops. Passing the length keeps NULs in the
    // middle, where construction from a bare pointer would stop: "\0[W]" stays four bytes. In a
    // case's text, a hex escape swallows any hex digits that follow it, so a byte such as \xA0
    // followed by a digit or a letter from a to f needs the literal split.
    return std::string(text, N - 1);
}

// Differs from an empty string: a key with "=" and nothing behind it is found with the value "",
// while a key without "=" gives no value at all.
const std::optional<std::string> Absent;

struct LookupCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold just
    // ASCII letters, digits or underscores, as GoogleTest demands.
    const char* name;
    std::string file;
    std::string section;
    std::string key;
    std::optional<std::string> value;
};

// The order of the steps shows in the NUL cases. Names are trimmed first and cut at the NUL
// afterwards: "Win \0x" has no outer blanks to lose and is cut to "Win " with its blank, so a
// lookup of "Win" misses it. Quotes go after the cut: "ab"\0x becomes "ab" in quotes and then ab,
// while "ab\0" loses its closing quote to the cut and keeps the opening one.
const LookupCase LookupCases[] = {
    // line ends
    {"CrLineEnds", Bytes("[W]\rk=1\rj=2"), "W", "j", "2"},
    {"LfLineEnds", Bytes("[W]\nk=1\n"), "W", "k", "1"},
    {"MixedRunsOfLineEnds", Bytes("[W]\r\n\r\na=1\n\rb=2\r\r\nc=3"), "W", "b", "2"},
    {"CrInsideAValueEndsTheLine", Bytes("[W]\r\nk=a\rb=c\r\n"), "W", "b", "c"},
    {"LastLineWithoutLineEnd", Bytes("[W]\r\nk=1"), "W", "k", "1"},
    // headers
    {"HeaderNameRunsToTheLastBracket", Bytes("[Winamp]x]\r\nk=1\r\n"), "Winamp]x", "k", "1"},
    {"HeaderCutAtItsFirstBracketIsNotIt", Bytes("[Winamp]x]\r\nk=1\r\n"), "Winamp", "k", Absent},
    {"TextAfterTheLastBracketIgnored", Bytes("[W] ; [x]\r\nk=1\r\n"), "W] ; [x", "k", "1"},
    {"HeaderFollowedByEquals", Bytes("[W]=x\r\nk=1\r\n"), "W", "k", "1"},
    {"BlanksInsideBracketsTrimmed", Bytes("  [ W\t]  \r\nk=1\r\n"), "W", "k", "1"},
    {"BracketWithoutCloseIsAKey", Bytes("[W]\r\n[X\r\nk=1\r\n"), "W", "k", "1"},
    {"BracketWithoutCloseIsNoSection", Bytes("[W]\r\n[X\r\nk=1\r\n"), "X", "k", Absent},
    {"BracketWithoutCloseHasAValue", Bytes("[W]\r\n[X=5\r\n"), "W", "[X", "5"},
    {"SectionNameCutAtNul", Bytes("[Win\0amp]\r\nk=1\r\n"), "Win", "k", "1"},
    {"SectionNameCutAtNulAfterTrimming", Bytes("[Win \0x]\r\nk=1\r\n"), "Win", "k", Absent},
    {"NulBeforeTheBracketMakesAKey", Bytes("\0[W]\r\nk=1\r\n"), "W", "k", Absent},
    // keys and values
    {"KeyCutAtNul", Bytes("[W]\r\nk\0ey=1\r\n"), "W", "k", "1"},
    {"KeyCutAtNulAfterTrimming", Bytes("[W]\r\nk \0ey=1\r\n"), "W", "k", Absent},
    {"ValueCutAtNul", Bytes("[W]\r\nk=ab\0cd\r\n"), "W", "k", "ab"},
    {"BlanksAroundKeyAndValue", Bytes("[W]\r\n \tk \t= \tv w\t \r\n"), "W", "k", "v w"},
    {"VerticalTabFormFeedAndCtrlZAreBlanks", Bytes("[W]\r\n\vk\f=\x1Av\x1A\v\r\n"), "W", "k", "v"},
    {"NoBreakSpaceIsNoBlank", Bytes("[W]\r\n\xA0k=1\r\n"), "W", "k", Absent},
    {"FileSeparatorIsNoBlank", Bytes("[W]\r\n\x1Ck=1\r\n"), "W", "k", Absent},
    {"ValueHoldsEquals", Bytes("[W]\r\nk=a=b\r\n"), "W", "k", "a=b"},
    {"KeyWithSpacesInside", Bytes("[W]\r\nmy key = v\r\n"), "W", "my key", "v"},
    {"EmptyValue", Bytes("[W]\r\nk=\r\n"), "W", "k", ""},
    {"BlankValue", Bytes("[W]\r\nk =  \r\n"), "W", "k", ""},
    {"KeyWithoutEqualsHasNoValue", Bytes("[W]\r\nk\r\n"), "W", "k", Absent},
    {"KeyWithoutEqualsHidesALaterValue", Bytes("[W]\r\nk\r\nk=1\r\n"), "W", "k", Absent},
    {"EmptyKeyName", Bytes("[W]\r\n=1\r\n=2\r\n"), "W", "", "1"},
    {"SemicolonLineIsAKey", Bytes("[W]\r\n;k=1\r\n"), "W", ";k", "1"},
    {"SemicolonLineIsNotTheKeyAfterIt", Bytes("[W]\r\n;k=1\r\n"), "W", "k", Absent},
    // quotes
    {"DoubleQuotesStripped", Bytes("[W]\r\nk=\"x y\"\r\n"), "W", "k", "x y"},
    {"SingleQuotesStripped", Bytes("[W]\r\nk='x'\r\n"), "W", "k", "x"},
    {"QuotesKeepBlanksInside", Bytes("[W]\r\nk= \" x \" \r\n"), "W", "k", " x "},
    {"MismatchedQuotesKept", Bytes("[W]\r\nk=\"x'\r\n"), "W", "k", "\"x'"},
    {"LoneQuoteKept", Bytes("[W]\r\nk=\"\r\n"), "W", "k", "\""},
    {"EmptyQuotes", Bytes("[W]\r\nk=\"\"\r\n"), "W", "k", ""},
    {"OnlyTheOuterPairGoes", Bytes("[W]\r\nk=\"a\"b\"\r\n"), "W", "k", "a\"b"},
    {"QuoteOnlyAtTheEndKept", Bytes("[W]\r\nk=x\"\r\n"), "W", "k", "x\""},
    {"QuotesAfterTheNulCut", Bytes("[W]\r\nk=\"ab\"\0x\r\n"), "W", "k", "ab"},
    {"QuoteCutOffByNulKept", Bytes("[W]\r\nk=\"ab\0\"\r\n"), "W", "k", "\"ab"},
    // which section, which key
    {"FirstKeyOfTheName", Bytes("[W]\r\nk=1\r\nk=2\r\n"), "W", "k", "1"},
    {"FirstSectionOfTheName", Bytes("[W]\r\nk=1\r\n[W]\r\nk=2\r\n"), "W", "k", "1"},
    {"LaterSectionOfTheNameNeverRead", Bytes("[W]\r\nk=1\r\n[w]\r\nj=4\r\n"), "W", "j", Absent},
    {"EmptyFirstSectionHidesALaterOne", Bytes("[W]\r\n[W]\r\nk=2\r\n"), "W", "k", Absent},
    {"NamesIgnoreAsciiCase", Bytes("[WINAMP]\r\nVisDir=x\r\n"), "winamp", "visdir", "x"},
    {"NamesKeepOtherBytesCase", Bytes("[\xC6]\r\n\xC6=1\r\n"), "\xE6", "\xE6", Absent},
    {"LookupNamesTrimmed", Bytes("[W]\r\nk=1\r\n"), " W\t", "  k ", "1"},
    {"KeysAboveTheFirstHeaderAreNameless", Bytes("k=1\r\n[W]\r\nj=2\r\n"), "", "k", "1"},
    {"KeysAboveTheFirstHeaderAreInNoSection", Bytes("k=1\r\n[W]\r\n"), "W", "k", Absent},
    {"NamelessSectionBeforeAnEmptyHeader", Bytes("[]\r\nk=1\r\n"), "", "k", Absent},
    // byte order marks
    {"Utf8ByteOrderMarkSkipped", Bytes("\xEF\xBB\xBF[W]\r\nk=\xD0\x96\r\n"), "W", "k", "\xD0\x96"},
    {"HalfAByteOrderMarkIsText", Bytes("\xEF\xBB[W]\r\nk=1\r\n"), "W", "k", Absent},
};

class ProfileLookup : public testing::TestWithParam<LookupCase> {};

TEST_P(ProfileLookup, FindsWhatTheProfileFunctionsFind) {
    const LookupCase& c = GetParam();
    const ProfileText text(c.file);
    // A view, not a copy; it is turned into a string for the comparison while both the file's
    // bytes and the reader are still alive.
    std::string_view value;
    if (text.GetString(c.section, c.key, value)) {
        EXPECT_EQ(std::optional<std::string>(value), c.value);
    } else {
        // An empty optional equals nullopt and one holding "" does not, so a lookup that wrongly
        // misses an empty value fails here.
        EXPECT_EQ(std::nullopt, c.value);
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, ProfileLookup, testing::ValuesIn(LookupCases),
                         [](const testing::TestParamInfo<LookupCase>& info) {
                             return std::string(info.param.name);
                         });

struct IntCase {
    const char* name;
    // nullptr leaves the line out and "" writes a bare "k="; both must give the default, by
    // different routes.
    const char* value; // of k=; nullptr: no such key
    std::int32_t expected;
    // What GetInt must report through its last argument. It is false for an empty value although
    // the key stands in the file, and true for text without digits, which reads as 0.
    bool present;
};

// Must differ from every number the table's texts parse to, or a default returned by mistake would
// pass for a parsed value.
constexpr std::int32_t Fallback = 42;

// The wrapping case is 99999999999 - 23 * 4294967296 = 1215752191, which is below 2^31 and so
// stays positive.
const IntCase IntCases[] = {
    {"Decimal", "1", 1, true},
    {"Hexadecimal", "0x10", 16, true},
    {"Binary", "0b11", 3, true},
    {"Octal", "0o17", 15, true},
    {"LeadingZeroIsDecimal", "010", 10, true},
    {"Signs", "-1", -1, true},
    {"PlusAfterBlanks", " +7", 7, true},
    {"DigitsUpToTheFirstOther", "1abc", 1, true},
    {"NoDigits", "abc", 0, true},
    {"PrefixWithoutDigits", "0x", 0, true},
    {"Quoted", "\"1\"", 1, true},
    {"WrapsIn32Bits", "99999999999", 1215752191, true},
    {"EmptyGivesTheDefault", "", Fallback, false},
    {"MissingGivesTheDefault", nullptr, Fallback, false},
};

class ProfileInt : public testing::TestWithParam<IntCase> {};

TEST_P(ProfileInt, ReadsAsGetPrivateProfileInt) {
    const IntCase& c = GetParam();
    // The std::string in front makes each + a concatenation, and a null value is not appended
    // because the condition picks the other file.
    const std::string file = c.value ? std::string("[W]\r\nk=") + c.value + "\r\n" : "[W]\r\n";
    // Starts as the opposite of what is expected, so a GetInt that leaves it unset fails the check
    // below.
    bool present = !c.present;
    EXPECT_EQ(ProfileText(file).GetInt("W", "k", Fallback, present), c.expected);
    EXPECT_EQ(present, c.present);
}

INSTANTIATE_TEST_SUITE_P(Rules, ProfileInt, testing::ValuesIn(IntCases),
                         [](const testing::TestParamInfo<IntCase>& info) {
                             return std::string(info.param.name);
                         });

// Each line's offsets and parts, worked out by hand, so that an editor can rewrite one line.
TEST(ProfileLines, SpansOfEveryLine) {
    const std::string file = Bytes("\xEF\xBB\xBF [W] \r\n\r k = \"v\" \n;x\r\n\t\r\n[y");
    // Bytes 0-2 the mark, 3-7 " [W] ", 8-9 CRLF, 10 CR, 11-19 " k = "v" " ('=' at 14), 20 LF,
    // 21-22 ";x", 23-24 CRLF, 25 a tab, 26-27 CRLF, 28-29 "[y".
    const ProfileText text(file);
    // Stops the test on a mismatch, since the offsets below count on the three bytes of the mark
    // being recognized.
    ASSERT_EQ(text.Encoding(), ProfileEncoding::Utf8);
    EXPECT_EQ(text.TextBegin(), 3u);
    // The file mixes CRLF, CR and LF; the first one met is what counts.
    EXPECT_EQ(text.FirstLineEnd(), "\r\n");
    struct Expected {
        // Half-open offsets into the whole file, mark included: textEnd is where the line end
        // starts and end lies behind it. Each line's end is the next one's begin, and without a
        // line end the two are equal, as for the last line (30 and 30).
        std::size_t begin, textEnd, end;
        ProfileLineKind kind;
        const char* name;
        bool hasValue;
        // Covers the quotes but not the blanks around them: bytes 16 to 18 are "v" with its
        // quotes, so the end is 19, while ValueOf gives the bare v.
        ProfileSpan value;
    };
    // The second row is an empty line: the CR at 10 follows a complete CRLF, so it ends a line of
    // its own.
    const Expected expected[] = {
        {3, 8, 10, ProfileLineKind::Header, "W", false, {}},
        {10, 10, 11, ProfileLineKind::Blank, "", false, {}},
        {11, 20, 21, ProfileLineKind::Key, "k", true, {16, 19}},
        {21, 23, 25, ProfileLineKind::Key, ";x", false, {}},
        {25, 26, 28, ProfileLineKind::Blank, "", false, {}},
        {28, 30, 30, ProfileLineKind::Key, "[y", false, {}},
    };
    std::size_t i = 0;
    for (const ProfileLine& line : text.Lines()) {
        // Keeps a reader that yields too many lines from running past the table; the count after
        // the loop catches one that yields too few.
        ASSERT_LT(i, std::size(expected));
        // The index moves on here, so the messages below number the lines from 1.
        const Expected& e = expected[i++];
        EXPECT_EQ(line.begin, e.begin) << "line " << i;
        EXPECT_EQ(line.textEnd, e.textEnd) << "line " << i;
        EXPECT_EQ(line.end, e.end) << "line " << i;
        EXPECT_EQ(line.kind, e.kind) << "line " << i;
        EXPECT_EQ(text.View(line.name), e.name) << "line " << i;
        EXPECT_EQ(line.hasValue, e.hasValue) << "line " << i;
        if (e.hasValue) {
            // Fixed at 14 because a single row has a value; a second such row would need its own
            // field for this offset.
            EXPECT_EQ(line.equals, 14u);
            EXPECT_EQ(line.value.begin, e.value.begin);
            EXPECT_EQ(line.value.end, e.value.end);
            EXPECT_EQ(text.ValueOf(line), "v");
        }
    }
    EXPECT_EQ(i, std::size(expected));
}

TEST(ProfileLines, SectionsSpanUpToTheNextHeader) {
    // The lines start at 0, 5, 10, 15 and 20. Looking up "w" must give the first header that
    // matches without regard to case, [W] at 5, and not the exact spelling at 20. Its keys run
    // from 10, behind the header line, to 15, where [X] starts.
    const std::string file = "a=1\r\n[W]\r\nk=1\r\n[X]\r\n[w]\r\n";
    const ProfileText text(file);
    const ProfileSection w = text.FindSection("w");
    ASSERT_TRUE(w.found);
    EXPECT_TRUE(w.hasHeader);
    EXPECT_EQ(w.header, 5u);
    EXPECT_EQ(w.begin, 10u);
    EXPECT_EQ(w.end, 15u);
    // The empty name stands for the lines above the first header, here bytes 0 to 5, so there is
    // no header offset to check.
    const ProfileSection nameless = text.FindSection("");
    ASSERT_TRUE(nameless.found);
    EXPECT_FALSE(nameless.hasHeader);
    EXPECT_EQ(nameless.begin, 0u);
    EXPECT_EQ(nameless.end, 5u);
    EXPECT_FALSE(text.FindSection("Z").found);
}

TEST(ProfileLines, Utf16FilesAreRefused) {
    // The same [W] in both byte orders, eight bytes each with the mark. Bytes is needed because
    // half of every character is a NUL.
    for (const std::string& file : {Bytes("\xFF\xFE[\0W\0]\0"), Bytes("\xFE\xFF\0[\0W\0]")}) {
        const ProfileText text(file);
        EXPECT_EQ(text.Encoding(), ProfileEncoding::Utf16);
        // The text starts where the file ends, which leaves nothing to read: no lines and no
        // sections, rather than names matched on half characters.
        EXPECT_EQ(text.TextBegin(), file.size());
        EXPECT_FALSE(text.FindSection("W").found);
        std::size_t lines = 0;
        for (const ProfileLine& line : text.Lines()) {
            (void)line;
            ++lines;
        }
        EXPECT_EQ(lines, 0u);
    }
}

} // namespace
