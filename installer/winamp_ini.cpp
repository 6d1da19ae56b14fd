#include "winamp_ini.h"

// Searches and comparisons are plain loops, and views are cut with pointers and sizes: the
// library's find() calls the C runtime's memchr and substr() throws, and ini_helper.dll has
// neither a C nor a C++ runtime.

namespace {

constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view Utf16LeBom = "\xFF\xFE";
constexpr std::string_view Utf16BeBom = "\xFE\xFF";
constexpr std::string_view WindowsLineEnd = "\r\n"; // for a file that has no line end to copy
constexpr std::size_t None = std::string_view::npos;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && IsBlank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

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

bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && SameBytes(Head(s, prefix.size()), prefix);
}

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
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

struct Line {
    std::string_view text; // without its end
    std::string_view end;  // "\r\n", "\n", or empty for a last line without one
    std::size_t next;      // offset of the line after it
};

// The line that starts at `offset` (< file.size()).
Line LineAt(std::string_view file, std::size_t offset) {
    const std::string_view rest(file.data() + offset, file.size() - offset);
    const std::size_t newline = Find(rest, '\n');
    if (newline == None) {
        return {rest, {}, file.size()};
    }
    std::size_t textEnd = newline;
    if (textEnd > 0 && rest[textEnd - 1] == '\r') {
        --textEnd;
    }
    return {Head(rest, textEnd), std::string_view(rest.data() + textEnd, newline + 1 - textEnd),
            offset + newline + 1};
}

// The name in a section header "[name]"; false for any other line.
bool SectionName(std::string_view line, std::string_view& name) {
    line = Trim(line);
    if (line.empty() || line.front() != '[') {
        return false;
    }
    line.remove_prefix(1);
    name = Trim(Head(line, Find(line, ']')));
    return true;
}

bool IsSectionHeader(std::string_view line) {
    std::string_view name;
    return SectionName(line, name);
}

// The key of a line "key=value"; false for a header or a line without '='.
bool KeyOf(std::string_view line, std::string_view& key) {
    const std::size_t equals = Find(line, '=');
    if (equals == None || IsSectionHeader(line)) {
        return false;
    }
    key = Trim(Head(line, equals));
    return true;
}

// Writes lines with their ends held back until another line follows, so that a file whose last
// line had no end still has none, whatever was added or left out before it.
class LineOutput {
public:
    LineOutput(IniWriter write, void* context, std::string_view lineEnd)
        : write_(write), context_(context), lineEnd_(lineEnd) {}

    void Begin() {
        Write(pendingEnd_);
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

    void Copy(const Line& line) {
        Begin();
        Write(line.text);
        End(line.end);
    }
    void KeyLine(const IniEdit& edit) {
        Begin();
        Write(edit.key);
        Write("=");
        Write(edit.value);
        End(lineEnd_);
    }
    void Header(std::string_view section) {
        Begin();
        Write("[");
        Write(section);
        Write("]");
        End(lineEnd_);
    }

private:
    IniWriter write_;
    void* context_;
    std::string_view lineEnd_;
    std::string_view pendingEnd_;
};

} // namespace

bool EditIniSection(std::string_view text, std::string_view section, const IniEdit* edits,
                    std::size_t count, IniWriter write, void* context) {
    if (count > MaxIniEdits || StartsWith(text, Utf16LeBom) || StartsWith(text, Utf16BeBom)) {
        return false;
    }
    std::string_view lineEnd = WindowsLineEnd;
    if (const std::size_t newline = Find(text, '\n'); newline != None) {
        lineEnd = newline > 0 && text[newline - 1] == '\r' ? "\r\n" : "\n";
    }

    // First pass: where the section is, where added keys go, which keys it already has.
    std::size_t header = None;            // offset of the section's header line
    std::size_t sectionEnd = text.size(); // offset of the next header
    std::size_t insertAt = None;          // offset after the section's last key line
    bool present[MaxIniEdits] = {};
    for (std::size_t offset = 0; offset < text.size();) {
        const Line line = LineAt(text, offset);
        std::string_view lineText = line.text;
        if (offset == 0 && StartsWith(lineText, Utf8Bom)) {
            lineText.remove_prefix(Utf8Bom.size());
        }
        std::string_view name, key;
        if (SectionName(lineText, name)) {
            if (header != None) {
                sectionEnd = offset;
                break;
            }
            if (EqualsIgnoringCase(name, section)) {
                header = offset;
                insertAt = line.next;
            }
        } else if (header != None && KeyOf(lineText, key)) {
            insertAt = line.next;
            for (std::size_t i = 0; i < count; ++i) {
                present[i] = present[i] || EqualsIgnoringCase(key, edits[i].key);
            }
        }
        offset = line.next;
    }

    // Second pass: the file again, with the section's lines edited and the missing keys added.
    LineOutput out(write, context, lineEnd);
    bool applied[MaxIniEdits] = {};
    const auto addMissingKeys = [&] {
        for (std::size_t i = 0; i < count; ++i) {
            if (!edits[i].remove && !present[i]) {
                out.KeyLine(edits[i]);
            }
        }
    };
    for (std::size_t offset = 0; offset < text.size();) {
        if (offset == insertAt) {
            addMissingKeys();
        }
        const std::size_t lineStart = offset;
        const Line line = LineAt(text, offset);
        offset = line.next;
        std::string_view key;
        const bool inSection =
            header != None && lineStart > header && lineStart < sectionEnd && KeyOf(line.text, key);
        std::size_t match = count;
        for (std::size_t i = 0; inSection && i < count && match == count; ++i) {
            if (EqualsIgnoringCase(key, edits[i].key)) {
                match = i;
            }
        }
        if (match == count) {
            out.Copy(line);
        } else if (edits[match].remove) {
            // left out
        } else if (applied[match]) {
            out.Copy(line); // a later line of the same key: the player never reads it
        } else {
            // The key as written, '=' and the blanks after it stay; the value is the new one.
            std::size_t valueStart = Find(line.text, '=') + 1;
            while (valueStart < line.text.size() && IsBlank(line.text[valueStart])) {
                ++valueStart;
            }
            out.Begin();
            out.Write(Head(line.text, valueStart));
            out.Write(edits[match].value);
            out.End(line.end);
            applied[match] = true;
        }
    }
    if (insertAt == text.size()) {
        addMissingKeys();
    }
    if (header == None) {
        bool anySet = false;
        for (std::size_t i = 0; i < count; ++i) {
            anySet = anySet || !edits[i].remove;
        }
        if (anySet) {
            out.Header(section);
            addMissingKeys();
        }
    }
    out.Finish(text.empty() || text.back() == '\n');
    return true;
}

bool ParseIniEdits(std::string_view lines, IniEdit (&edits)[MaxIniEdits], std::size_t& count) {
    count = 0;
    while (!lines.empty()) {
        const std::size_t newline = Find(lines, '\n');
        std::string_view line = Head(lines, newline);
        lines.remove_prefix(newline == None ? lines.size() : newline + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (Trim(line).empty()) {
            continue;
        }
        if (count == MaxIniEdits) {
            return false;
        }
        IniEdit& edit = edits[count++];
        const std::size_t equals = Find(line, '=');
        if (equals == None) {
            edit = {Trim(line), {}, true};
        } else {
            edit = {Trim(Head(line, equals)),
                    std::string_view(line.data() + equals + 1, line.size() - equals - 1), false};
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
