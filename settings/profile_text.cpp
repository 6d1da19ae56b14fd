/*
 * Reads INI text held in memory by the rules of the Windows profile functions, and answers with
 * spans and views into those bytes rather than copies. The constructor settles the encoding and
 * where the text begins. LineAt sorts a single line into blank, header or key; FindSection and
 * FindKey walk such lines, and GetString and GetInt turn the line found into a value. Lookups
 * cache nothing, and the bytes must outlive the views.
 */
#include "profile_text.h"

// Searches and comparisons are plain loops over indices: the library's find() and compare()
// call the C runtime's memchr and memcmp, which ini_helper.dll does not have.

namespace {

// The array also holds a terminating NUL, so its size is kept apart as 3.
constexpr char Utf8Bom[] = "\xEF\xBB\xBF";
constexpr std::size_t Utf8BomSize = 3;

bool StartsWith(std::string_view s, const char* prefix, std::size_t size) {
    if (s.size() < size) {
        return false;
    }
    for (std::size_t i = 0; i < size; ++i) {
        if (s[i] != prefix[i]) {
            return false;
        }
    }
    return true;
}

// Bytes outside A to Z stay as they are, so accented letters in names match only in the same case.
char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}

// [begin, end) without the blanks around it.
ProfileSpan Trimmed(std::string_view bytes, std::size_t begin, std::size_t end) {
    // A span of blanks alone ends up empty at its end. Testing the bounds before the byte keeps
    // both loops inside the span.
    while (begin < end && IsProfileBlank(bytes[begin])) {
        ++begin;
    }
    while (end > begin && IsProfileBlank(bytes[end - 1])) {
        --end;
    }
    return {begin, end};
}

// The span up to its first NUL.
ProfileSpan CutAtNul(std::string_view bytes, ProfileSpan span) {
    for (std::size_t i = span.begin; i < span.end; ++i) {
        if (bytes[i] == '\0') {
            return {span.begin, i};
        }
    }
    return span;
}

// Letters count on past hexadecimal, so the caller's test against its base ends the number: 'g' is
// 16 and stops base 16. The 99 is above every base used.
int DigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'Z') {
        return c - 'A' + 10;
    }
    return 99;
}

} // namespace

bool ProfileNamesEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) {
            return false;
        }
    }
    return true;
}

// Gives a caller's name the treatment names in the file get, so " Winamp " finds [Winamp]. Cutting
// first also removes blanks that stood before the NUL.
std::string_view ProfileLookupName(std::string_view name) {
    const ProfileSpan cut = CutAtNul(name, {0, name.size()});
    const ProfileSpan trimmed = Trimmed(name, cut.begin, cut.end);
    return {name.data() + trimmed.begin, trimmed.size()};
}

// Reads as far as the digits go and ignores the rest: "12abc" gives 12, "-0x10" gives -16, and
// "abc" gives 0.
std::int32_t ProfileIntOf(std::string_view value) {
    std::size_t i = 0;
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and would be
    // skipped as blanks.
    while (i < value.size() && static_cast<unsigned char>(value[i]) <= ' ') {
        ++i;
    }
    bool negative = false;
    if (i < value.size() && (value[i] == '+' || value[i] == '-')) {
        negative = value[i] == '-';
        ++i;
    }
    int base = 10;
    // A prefix needs a character after the 0, so "0" alone is decimal, and "010" is ten, not
    // octal.
    if (i + 1 < value.size() && value[i] == '0') {
        const char prefix = value[i + 1];
        base = prefix == 'x' || prefix == 'X'   ? 16
               : prefix == 'o' || prefix == 'O' ? 8
               : prefix == 'b' || prefix == 'B' ? 2
                                                : 10;
        if (base != 10) {
            i += 2;
        }
    }
    std::uint32_t result = 0; // wraps as the profile functions' 32 bits do
    for (; i < value.size() && DigitValue(value[i]) < base; ++i) {
        // Unsigned arithmetic keeps overflow defined: "4294967297" gives 1.
        result = result * static_cast<std::uint32_t>(base) +
                 static_cast<std::uint32_t>(DigitValue(value[i]));
    }
    if (negative) {
        result = 0u - result;
    }
    return static_cast<std::int32_t>(result);
}

ProfileText::ProfileText(std::string_view bytes) : bytes_(bytes) {
    if (StartsWith(bytes, "\xFF\xFE", 2) || StartsWith(bytes, "\xFE\xFF", 2)) {
        encoding_ = ProfileEncoding::Utf16;
        // Puts the start at the end, which leaves no lines to search; the caller must look at the
        // encoding to tell this from an empty file.
        textBegin_ = bytes.size();
    } else if (StartsWith(bytes, Utf8Bom, Utf8BomSize)) {
        encoding_ = ProfileEncoding::Utf8;
        textBegin_ = Utf8BomSize;
    } else {
        encoding_ = ProfileEncoding::Bytes;
        textBegin_ = 0;
    }
}

// `textEnd` stops before the line break and `end` lies after it, where the next line starts. The
// two are equal only when the text ends without a break.
ProfileLine ProfileText::LineAt(std::size_t offset) const {
    ProfileLine line;
    line.begin = offset;
    std::size_t i = offset;
    while (i < bytes_.size() && !IsLineEnd(bytes_[i])) {
        ++i;
    }
    line.textEnd = i;
    if (i < bytes_.size()) {
        // CR LF is one break, while a lone CR or LF also ends a line.
        const bool crlf = bytes_[i] == '\r' && i + 1 < bytes_.size() && bytes_[i + 1] == '\n';
        i += crlf ? 2 : 1;
    }
    line.end = i;

    line.text = Trimmed(bytes_, line.begin, line.textEnd);
    if (line.text.size() == 0) {
        line.kind = ProfileLineKind::Blank;
        return line;
    }
    if (bytes_[line.text.begin] == '[') {
        // Searches from the right, so "[a]b] x" has the name "a]b" and the rest is ignored.
        // Without a ']' the line falls through and counts as a key.
        for (std::size_t close = line.text.end - 1; close > line.text.begin; --close) {
            if (bytes_[close] == ']') {
                line.kind = ProfileLineKind::Header;
                line.name = CutAtNul(bytes_, Trimmed(bytes_, line.text.begin + 1, close));
                return line;
            }
        }
    }
    // Whatever is left is a key, lines starting with ';' included: ";a=1" is a key named ";a".
    line.kind = ProfileLineKind::Key;
    std::size_t equals = line.text.begin;
    // The first '=' divides the line, so "a=b=c" has the value "b=c".
    while (equals < line.text.end && bytes_[equals] != '=') {
        ++equals;
    }
    if (equals == line.text.end) {
        line.name = CutAtNul(bytes_, line.text);
        return line;
    }
    line.hasValue = true;
    line.equals = equals;
    line.name = CutAtNul(bytes_, Trimmed(bytes_, line.text.begin, equals));
    line.value = Trimmed(bytes_, equals + 1, line.text.end);
    return line;
}

std::string_view ProfileText::FirstLineEnd() const {
    for (const ProfileLine& line : Lines()) {
        if (line.end != line.textEnd) {
            return {bytes_.data() + line.textEnd, line.end - line.textEnd};
        }
    }
    return {};
}

// The section runs from the line after its header to the next header, or to the end of the text.
// Callers must test `found`, as `end` is set either way.
ProfileSection ProfileText::FindSection(std::string_view name) const {
    name = ProfileLookupName(name);
    ProfileSection section;
    // The nameless section above the first header comes first, header or not.
    if (name.empty()) {
        section.found = true;
        section.begin = textBegin_;
    }
    for (const ProfileLine& line : Lines()) {
        if (line.kind != ProfileLineKind::Header) {
            continue;
        }
        // Stands before the name test so that the next header closes the section even if it
        // repeats the name; keys under the repeat are not seen.
        if (section.found) {
            section.end = line.begin;
            return section;
        }
        if (ProfileNamesEqual(View(line.name), name)) {
            section.found = true;
            section.hasHeader = true;
            section.header = line.begin;
            section.begin = line.end;
        }
    }
    section.end = bytes_.size();
    return section;
}

bool ProfileText::FindKey(std::string_view section, std::string_view key,
                          ProfileLine& found) const {
    const ProfileSection where = FindSection(section);
    if (!where.found) {
        return false;
    }
    key = ProfileLookupName(key);
    for (const ProfileLine& line : LinesIn(where.begin, where.end)) {
        // The first match wins, even one without '=', which then hides a later "key=1" from
        // GetString. `found` is written only on success.
        if (line.kind == ProfileLineKind::Key && ProfileNamesEqual(View(line.name), key)) {
            found = line;
            return true;
        }
    }
    return false;
}

std::string_view ProfileText::ValueOf(const ProfileLine& line) const {
    // Cutting at the NUL first makes the closing quote the last character that counts. One
    // matching pair is removed and blanks inside it stay; the size test keeps a lone quote from
    // serving as both ends.
    ProfileSpan value = CutAtNul(bytes_, line.value);
    if (value.size() >= 2) {
        const char first = bytes_[value.begin];
        if ((first == '"' || first == '\'') && bytes_[value.end - 1] == first) {
            ++value.begin;
            --value.end;
        }
    }
    return View(value);
}

bool ProfileText::GetString(std::string_view section, std::string_view key,
                            std::string_view& value) const {
    ProfileLine line;
    // "key=" succeeds with an empty value, while a key with no '=' fails and leaves `value`
    // untouched.
    if (!FindKey(section, key, line) || !line.hasValue) {
        return false;
    }
    value = ValueOf(line);
    return true;
}

std::int32_t ProfileText::GetInt(std::string_view section, std::string_view key,
                                 std::int32_t fallback, bool& present) const {
    std::string_view value;
    // With a fallback of 1, "disvis=" gives 1 and counts as not present, but "disvis=x" is present
    // and gives 0.
    present = GetString(section, key, value) && !value.empty();
    return present ? ProfileIntOf(value) : fallback;
}
