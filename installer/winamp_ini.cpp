#include "winamp_ini.h"

#include "profile_text.h"

// Searches and comparisons are plain loops, and views are cut with pointers and sizes: the
// library's find() calls the C runtime's memchr and substr() throws, and ini_helper.dll has
// neither a C nor a C++ runtime.

namespace {

constexpr std::string_view WindowsLineEnd = "\r\n"; // for a file that has no line end to copy
constexpr std::size_t None = std::string_view::npos;

std::size_t Find(std::string_view s, char c) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == c) {
            return i;
        }
    }
    return None;
}

std::string_view Head(std::string_view s, std::size_t n) {
    return {s.data(), n < s.size() ? n : s.size()};
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsProfileBlank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && IsProfileBlank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

// What would end a line or a name in the file.
bool BreaksLine(std::string_view s) {
    return Find(s, '\r') != None || Find(s, '\n') != None || Find(s, '\0') != None;
}

bool WritableSection(std::string_view name) {
    return !Trim(name).empty() && !BreaksLine(name);
}

bool WritableKey(std::string_view key) {
    key = Trim(key);
    return !key.empty() && !BreaksLine(key) && key.front() != '[' && Find(key, '=') == None;
}

// A value the profile functions would not read back as it is: they trim blanks around it and
// strip one pair of quotes around it. Inside double quotes it reads back exactly.
bool NeedsQuotes(std::string_view value) {
    if (value.empty()) {
        return false;
    }
    if (IsProfileBlank(value.front()) || IsProfileBlank(value.back())) {
        return true;
    }
    return value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
           value.back() == value.front();
}

// Writes lines with their ends held back until another line follows, so that a file whose last
// line had no end still has none, whatever was added or left out before it.
class LineOutput {
public:
    LineOutput(IniWriter write, void* context, std::string_view lineEnd)
        : write_(write), context_(context), lineEnd_(lineEnd) {}

    void Begin() {
        Write(pendingEnd_);
        lastEnd_ = pendingEnd_;
        pendingEnd_ = {};
    }
    void Write(std::string_view piece) {
        if (!piece.empty()) {
            write_(context_, piece);
        }
    }
    void End(std::string_view end) { pendingEnd_ = end.empty() ? lineEnd_ : end; }
    void Finish(bool lastLineEnds) {
        if (lastLineEnds) {
            Write(pendingEnd_);
        }
    }

    void Value(std::string_view value) {
        const bool quoted = NeedsQuotes(value);
        if (quoted) {
            Write("\"");
        }
        Write(value);
        if (quoted) {
            Write("\"");
        }
    }
    void KeyLine(const IniEdit& edit) {
        Begin();
        if (edit.line) {
            Write(edit.value);
        } else {
            Write(Trim(edit.key));
            Write("=");
            Value(edit.value);
        }
        End(AddedLineEnd());
    }
    void Header(std::string_view section) {
        Begin();
        Write("[");
        Write(Trim(section));
        Write("]");
        End(AddedLineEnd());
    }

private:
    // An added line ends as the line before it does: that end did not run into the line that
    // follows, and neither does its copy. (The file's first line end could: a lone CR before a
    // line that is a bare LF would read as one CRLF, and an empty line would be lost.)
    std::string_view AddedLineEnd() const { return lastEnd_.empty() ? lineEnd_ : lastEnd_; }

    IniWriter write_;
    void* context_;
    std::string_view lineEnd_;
    std::string_view pendingEnd_;
    std::string_view lastEnd_; // the end written before the line being written
};

} // namespace

IniEditResult EditIniSection(std::string_view bytes, std::string_view sectionName,
                             const IniEdit* edits, std::size_t count, IniWriter write,
                             void* context) {
    if (count > MaxIniEdits) {
        return IniEditResult::TooManyEdits;
    }
    const ProfileText text(bytes);
    if (text.Encoding() == ProfileEncoding::Utf16) {
        return IniEditResult::Utf16;
    }
    bool anySet = false;
    for (std::size_t i = 0; i < count; ++i) {
        const IniEdit& edit = edits[i];
        const bool badLine =
            edit.line && (Find(edit.value, '\r') != None || Find(edit.value, '\n') != None ||
                          Trim(edit.value).empty());
        if (!WritableKey(edit.key) || badLine ||
            (!edit.remove && !edit.line && BreaksLine(edit.value))) {
            return IniEditResult::BadEdit;
        }
        anySet = anySet || !edits[i].remove;
    }
    if (!WritableSection(sectionName)) {
        return IniEditResult::BadEdit;
    }
    // First pass: where the section is, where added keys go, the first line of each key.
    const ProfileSection section = text.FindSection(sectionName);
    std::size_t insertAt = section.found ? section.begin : None;
    std::size_t firstLine[MaxIniEdits];
    for (std::size_t i = 0; i < count; ++i) {
        firstLine[i] = None;
    }
    if (section.found) {
        for (const ProfileLine& line : text.LinesIn(section.begin, section.end)) {
            if (line.kind != ProfileLineKind::Key) {
                continue;
            }
            if (line.hasValue) {
                insertAt = line.end;
            }
            for (std::size_t i = 0; i < count; ++i) {
                if (firstLine[i] == None &&
                    ProfileNamesEqual(text.View(line.name), Trim(edits[i].key))) {
                    firstLine[i] = line.begin;
                }
            }
        }
    }

    // Second pass: the file again, with the section's lines edited and the missing keys added.
    std::string_view lineEnd = text.FirstLineEnd();
    if (lineEnd.empty()) {
        lineEnd = WindowsLineEnd;
    }
    LineOutput out(write, context, lineEnd);
    const auto addMissingKeys = [&] {
        for (std::size_t i = 0; i < count; ++i) {
            if (!edits[i].remove && firstLine[i] == None) {
                out.KeyLine(edits[i]);
            }
        }
    };
    out.Write(Head(bytes, text.TextBegin())); // a byte order mark
    for (const ProfileLine& line : text.Lines()) {
        if (line.begin == insertAt) {
            addMissingKeys();
        }
        std::size_t match = count;
        if (section.found && line.kind == ProfileLineKind::Key && line.begin >= section.begin &&
            line.begin < section.end) {
            for (std::size_t i = 0; i < count && match == count; ++i) {
                if (ProfileNamesEqual(text.View(line.name), Trim(edits[i].key))) {
                    match = i;
                }
            }
        }
        const std::string_view lineText(bytes.data() + line.begin, line.textEnd - line.begin);
        const std::string_view end(bytes.data() + line.textEnd, line.end - line.textEnd);
        if (match == count || (!edits[match].remove && firstLine[match] != line.begin)) {
            // Not edited; or a later line of a key that is set, which the player never reads.
            out.Begin();
            out.Write(lineText);
            out.End(end);
        } else if (edits[match].line) {
            out.Begin();
            out.Write(edits[match].value);
            out.End(end);
        } else if (!edits[match].remove) {
            // The key as written and what follows its value stay; the value is the new one.
            const std::size_t valueBegin = line.hasValue ? line.value.begin : line.text.end;
            const std::size_t valueEnd = line.hasValue ? line.value.end : line.text.end;
            out.Begin();
            out.Write(Head(lineText, valueBegin - line.begin));
            if (!line.hasValue) {
                out.Write("=");
            }
            out.Value(edits[match].value);
            out.Write(std::string_view(bytes.data() + valueEnd, line.textEnd - valueEnd));
            out.End(end);
        }
        // else: a removed key's line is left out
    }
    if (insertAt == bytes.size()) {
        addMissingKeys();
    }
    if (!section.found && anySet) {
        out.Header(sectionName);
        addMissingKeys();
    }
    const bool noLines = text.TextBegin() == bytes.size();
    out.Finish(noLines || bytes.back() == '\n' || bytes.back() == '\r');
    return IniEditResult::Done;
}

bool FindEmptyIniSection(std::string_view bytes, std::string_view sectionName, bool noEndBefore,
                         std::size_t& begin, std::size_t& end) {
    const ProfileText text(bytes);
    if (text.Encoding() == ProfileEncoding::Utf16) {
        return false;
    }
    const ProfileSection section = text.FindSection(sectionName);
    if (!section.found || !section.hasHeader) {
        return false;
    }
    for (const ProfileLine& line : text.LinesIn(section.begin, section.end)) {
        if (line.kind != ProfileLineKind::Blank) {
            return false;
        }
    }
    begin = section.header;
    end = section.end;
    if (noEndBefore && section.end == bytes.size()) {
        if (begin > 0 && bytes[begin - 1] == '\n') {
            --begin;
        }
        if (begin > 0 && bytes[begin - 1] == '\r') {
            --begin;
        }
    }
    return true;
}

bool SameBytes(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) {
            return false;
        }
    }
    return true;
}
