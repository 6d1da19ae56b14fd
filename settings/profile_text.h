// The text of a profile file (an .ini file such as winamp.ini or paths.ini) as the Windows
// profile functions read it (GetPrivateProfileStringW, GetPrivateProfileIntW): which lines are
// section headers and keys, which section and which key a lookup finds, and the value it gets.
// Portable and free of any runtime: no platform header, no allocation, no exception, no C
// library call, so that ini_helper.dll can carry it.
//
// The rules, each checked under Wine 8 against GetPrivateProfileStringW (the parse-agreement
// test):
// - A file that starts with FF FE or FE FF is UTF-16; it is refused (Encoding() says so, and no
//   line is read). A UTF-8 byte order mark (EF BB BF) is skipped; every other file is bytes.
// - Lines end at CR, at LF and at CRLF; each of these is one line end here. (The profile
//   functions take a run of them as one; the empty lines between them are blank either way.)
// - Blanks are the bytes 09 to 0D (tab, LF, VT, FF, CR), 1A (Ctrl+Z) and 20 (space); not A0 nor
//   1C to 1F. Blanks around a line, around a name and before a value are not part of them.
// - A line that starts with '[' and holds a ']' after it is a section header; its name is what
//   lies between the '[' and the last ']' of the line, blanks trimmed ("[a]x]" names "a]x",
//   "[ a ]" names "a"). Anything after that last ']' is ignored. A line starting with '[' but
//   without a ']' after it ("[a") is no header: it is a key line like any other.
// - Every other non-blank line is a key line: the key is what comes before its first '=', the
//   value what follows it. A line without '=' is a key without a value: a lookup that finds it
//   gets nothing (the caller's default), even where a later line of the same key has a value.
//   There are no comments: ";x=1" is the key ";x".
// - A name (section or key) ends at its first NUL byte, after the blanks are trimmed: "k\0x=1"
//   is the key "k", "k \0x=1" the key "k " (found by no lookup, since lookups trim theirs).
// - A value ends at its first NUL byte too; then one pair of quotes around it goes: a value of
//   two or more bytes that starts with ' or " and ends with the same byte ("'x'" gives x,
//   "\"a\"b\"" gives a"b, "\"x'" stays as it is).
// - Keys above the first header belong to a section whose name is empty.
// - Names are compared without regard to ASCII case; other bytes must be equal (Wine folds no
//   other letter: "[Ж]" is not "[ж]").
// - A lookup finds the first section of its name (a later section of the same name is never
//   read, not even for keys the first one lacks), and in it the first key line of its name.
//   The names asked for are trimmed of blanks, as the profile functions trim them.
// - An integer (GetPrivateProfileIntW) is read from the value: blanks and control bytes before
//   it skipped, then '+' or '-', then "0x", "0o" or "0b" for base 16, 8 or 2, then the digits
//   up to the first that is none, in 32 bits that wrap; an empty or missing value gives the
//   default, a value without digits 0. (Wine reads only the first 29 characters; not modelled.)
//
// Bytes are scanned, never decoded: '[', ']', '=', NUL, CR, LF and the blanks are ASCII and
// stand for themselves in UTF-8 and in every single-byte ANSI code page. In the double-byte
// code pages (932, 936, 949, 950) the second byte of a character can be '[' or ']'; a name in
// such a file that holds one is read here otherwise than Windows reads it.
//
// Where Windows is known to differ, or could not be checked (only Wine could be run here):
// - Windows reads a file without a UTF-16 byte order mark as bytes of the ANSI code page, a
//   UTF-8 byte order mark included (widely reported; not checked here): there a header on the
//   first line of such a file, right after the mark, is not a header.
// - Windows reads UTF-16 files (with their byte order mark); this reader refuses them (the
//   settings resolver reads a UTF-16 paths.ini through a UTF-8 copy of its text).
// - Whether Windows folds non-ASCII letters when it compares names, trims the same blanks
//   (VT, FF, Ctrl+Z), reads integers in base 16, 8 or 2, and cuts names at a NUL as Wine does,
//   was not checked. Quotes around a value are documented for Windows as they are done here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

enum class ProfileEncoding : std::uint8_t {
    Bytes, // no byte order mark: ANSI code page, or UTF-8 where the file says so (utf8=1)
    Utf8,  // after a UTF-8 byte order mark
    Utf16, // after a UTF-16 byte order mark: refused
};

// Byte offsets [begin, end) into the file.
struct ProfileSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t size() const { return end - begin; }
};

enum class ProfileLineKind : std::uint8_t {
    Blank,  // nothing but blanks
    Header, // "[name]"
    Key,    // "key=value", or a key without '='
};

// One line of the file, its line end included, with where its parts are.
struct ProfileLine {
    std::size_t begin = 0;   // its first byte
    std::size_t textEnd = 0; // where its line end starts (the file's end for a last line without)
    std::size_t end = 0;     // after its line end: the next line's begin
    ProfileLineKind kind = ProfileLineKind::Blank;
    ProfileSpan text;       // the line without the blanks around it
    ProfileSpan name;       // Header: the section's name; Key: the key; as lookups compare it
    bool hasValue = false;  // Key: it has an '='
    std::size_t equals = 0; // Key with a value: the offset of its first '='
    ProfileSpan value;      // Key with a value: as stored, blanks trimmed (a NUL, quotes kept)
};

// The section a lookup finds: its lines lie in [begin, end).
struct ProfileSection {
    bool found = false;
    bool hasHeader = false; // false for the nameless section above the first header
    std::size_t header = 0; // hasHeader: the offset of its header line
    std::size_t begin = 0;  // the first line after the header
    std::size_t end = 0;    // the next header's offset, or the file's end
};

class ProfileText {
public:
    // `bytes` stays the caller's and must outlive this view.
    explicit ProfileText(std::string_view bytes);

    ProfileEncoding Encoding() const { return encoding_; }
    std::string_view Bytes() const { return bytes_; }
    // Where the first line starts: 3 after a UTF-8 byte order mark, else 0; for a UTF-16 file
    // the file's end, so that no line is read.
    std::size_t TextBegin() const { return textBegin_; }
    std::string_view View(ProfileSpan span) const {
        return {bytes_.data() + span.begin, span.size()};
    }

    // The line that starts at `offset` (a line's begin, at or after TextBegin(), before the
    // file's end).
    ProfileLine LineAt(std::size_t offset) const;

    // The first line end of the file ("\r\n", "\n" or "\r"); empty when no line has one.
    std::string_view FirstLineEnd() const;

    // Every line in order: for (const ProfileLine& line : text.Lines()).
    class LineIterator {
    public:
        LineIterator(const ProfileText& text, std::size_t offset) : text_(&text), offset_(offset) {
            Read();
        }
        const ProfileLine& operator*() const { return line_; }
        const ProfileLine* operator->() const { return &line_; }
        LineIterator& operator++() {
            offset_ = line_.end;
            Read();
            return *this;
        }
        bool operator!=(const LineIterator& other) const { return offset_ != other.offset_; }

    private:
        void Read() {
            if (offset_ < text_->bytes_.size()) {
                line_ = text_->LineAt(offset_);
            }
        }
        const ProfileText* text_;
        std::size_t offset_;
        ProfileLine line_;
    };
    struct LineRange {
        LineIterator first, last;
        LineIterator begin() const { return first; }
        LineIterator end() const { return last; }
    };
    LineRange Lines() const { return LinesIn(textBegin_, bytes_.size()); }
    // The lines that start in [begin, end), both line begins (or the file's end).
    LineRange LinesIn(std::size_t begin, std::size_t end) const {
        return {LineIterator(*this, begin), LineIterator(*this, end)};
    }

    // The first section named `name`.
    ProfileSection FindSection(std::string_view name) const;
    // The first key line of `key` in the first section named `section`; false when there is
    // none.
    bool FindKey(std::string_view section, std::string_view key, ProfileLine& line) const;
    // The value GetPrivateProfileStringW returns: false where it would return the default
    // (no such section or key, or a key without '=').
    bool GetString(std::string_view section, std::string_view key, std::string_view& value) const;
    // The value GetPrivateProfileIntW returns; `present` says whether it came from the file
    // rather than from `fallback` (a key with a value that is not empty).
    std::int32_t GetInt(std::string_view section, std::string_view key, std::int32_t fallback,
                        bool& present) const;

    // The value a key line gives a lookup: cut at its first NUL, one pair of quotes removed.
    std::string_view ValueOf(const ProfileLine& line) const;

private:
    std::string_view bytes_;
    ProfileEncoding encoding_;
    std::size_t textBegin_;
};

// Whether the profile functions take `c` as a blank.
inline bool IsProfileBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r') || c == '\x1A';
}

// Names as the profile functions compare them: equal but for ASCII case.
bool ProfileNamesEqual(std::string_view a, std::string_view b);

// A name as a lookup takes it: up to its first NUL, blanks around it trimmed.
std::string_view ProfileLookupName(std::string_view name);

// An integer as GetPrivateProfileIntW reads it from a value that is not empty (see above).
std::int32_t ProfileIntOf(std::string_view value);
