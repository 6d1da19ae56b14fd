// The profile reader and the winamp.ini editor on files chosen by libFuzzer, against a model of
// the profile functions written here apart from the reader, after the way Wine loads a file:
// lines split at runs of CR and LF, each trimmed, then taken as a header or a key. Every lookup
// of the reader must give the model's value; an edit must give exactly the bytes the model
// expects (every other byte kept), and the model must read back the value set, or none where
// the key was removed. The installer's choice (settings_choice.h), made in the file and given
// back from its record, must give back the file byte for byte, within the room reserved for
// each step.
//
// Input: one byte that chooses the edit, one that chooses its key, then the file.
#include "profile_text.h"
#include "settings_choice.h"
#include "winamp_ini.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// ---- the model ------------------------------------------------------------------------------

bool Blank(unsigned char c) {
    return c == 0x20 || c == 0x1A || (c >= 0x09 && c <= 0x0D);
}

bool Break(unsigned char c) {
    return c == '\r' || c == '\n';
}

std::string Lower(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c + 32);
        }
    }
    return s;
}

std::string UpToNul(const std::string& s) {
    return s.substr(0, s.find('\0'));
}

std::string TrimBlanks(std::string s) {
    while (!s.empty() && Blank(static_cast<unsigned char>(s.back()))) {
        s.pop_back();
    }
    std::size_t i = 0;
    while (i < s.size() && Blank(static_cast<unsigned char>(s[i]))) {
        ++i;
    }
    return s.substr(i);
}

struct Key {
    std::string name;                         // trimmed, up to a NUL
    std::optional<std::string> value;         // as GetPrivateProfileStringW returns it
    std::size_t start = 0;                    // the line's first byte
    std::size_t textEnd = 0;                  // where its blanks before the line end start
    std::size_t valueBegin = 0, valueEnd = 0; // the value as stored (with '=')
    std::size_t lineEnd = 0;                  // where the line's first CR or LF is (or the end)
};

struct Section {
    std::string name;
    std::size_t headerLineEnd = 0; // where the header line's first CR or LF is
    std::vector<Key> keys;
};

struct Model {
    bool utf16 = false;
    std::size_t textBegin = 0;
    std::vector<Section> sections; // the nameless one first
};

std::string Unquoted(std::string value) {
    value = UpToNul(value);
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0]) {
        value = value.substr(1, value.size() - 2);
    }
    return value;
}

Model Load(const std::string& f) {
    Model m;
    if (f.size() >= 2 &&
        ((f[0] == '\xFF' && f[1] == '\xFE') || (f[0] == '\xFE' && f[1] == '\xFF'))) {
        m.utf16 = true;
        return m;
    }
    if (f.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        m.textBegin = 3;
    }
    m.sections.push_back({});
    std::size_t next = m.textBegin;
    while (next < f.size()) {
        const std::size_t start = next;
        while (next < f.size() && !Break(static_cast<unsigned char>(f[next]))) {
            ++next;
        }
        const std::size_t lineEnd = next;
        while (next < f.size() && Break(static_cast<unsigned char>(f[next]))) {
            ++next;
        }
        std::size_t a = start, b = lineEnd;
        while (a < b && Blank(static_cast<unsigned char>(f[a]))) {
            ++a;
        }
        while (b > a && Blank(static_cast<unsigned char>(f[b - 1]))) {
            --b;
        }
        if (a == b) {
            continue;
        }
        const std::string text = f.substr(a, b - a);
        const std::size_t close = text.rfind(']');
        if (text[0] == '[' && close != std::string::npos && close > 0) {
            m.sections.push_back({UpToNul(TrimBlanks(text.substr(1, close - 1))), lineEnd, {}});
            continue;
        }
        Key key;
        key.start = start;
        key.textEnd = b;
        key.lineEnd = lineEnd;
        const std::size_t equals = text.find('=');
        if (equals == std::string::npos) {
            key.name = UpToNul(text);
        } else {
            key.name = UpToNul(TrimBlanks(text.substr(0, equals)));
            std::size_t v = a + equals + 1;
            while (v < b && Blank(static_cast<unsigned char>(f[v]))) {
                ++v;
            }
            key.valueBegin = v;
            key.valueEnd = b;
            key.value = Unquoted(f.substr(v, b - v));
        }
        m.sections.back().keys.push_back(key);
    }
    return m;
}

const Section* FindSection(const Model& m, const std::string& name) {
    for (const Section& s : m.sections) {
        if (Lower(s.name) == Lower(TrimBlanks(UpToNul(name)))) {
            return &s;
        }
    }
    return nullptr;
}

const Key* FindKey(const Section* s, const std::string& name) {
    if (s != nullptr) {
        for (const Key& k : s->keys) {
            if (Lower(k.name) == Lower(TrimBlanks(UpToNul(name)))) {
                return &k;
            }
        }
    }
    return nullptr;
}

std::optional<std::string> Get(const Model& m, const std::string& section, const std::string& key) {
    const Key* k = FindKey(FindSection(m, section), key);
    return k != nullptr ? k->value : std::nullopt;
}

// RtlUnicodeStringToInteger with base 0, as GetPrivateProfileIntW uses it.
std::int32_t GetInt(const Model& m, const std::string& section, const std::string& key,
                    std::int32_t fallback) {
    const std::optional<std::string> value = Get(m, section, key);
    if (!value || value->empty()) {
        return fallback;
    }
    const std::string& v = *value;
    std::size_t i = 0;
    while (i < v.size() && static_cast<unsigned char>(v[i]) <= ' ') {
        ++i;
    }
    const bool minus = i < v.size() && v[i] == '-';
    if (i < v.size() && (v[i] == '-' || v[i] == '+')) {
        ++i;
    }
    unsigned base = 10;
    if (i + 1 < v.size() && v[i] == '0') {
        const char p = static_cast<char>(v[i + 1] | 0x20);
        base = p == 'x' ? 16 : p == 'o' ? 8 : p == 'b' ? 2 : 10;
        i += base == 10 ? 0 : 2;
    }
    std::uint32_t n = 0;
    for (; i < v.size(); ++i) {
        const char c = v[i];
        const unsigned d = c >= '0' && c <= '9'   ? static_cast<unsigned>(c - '0')
                           : c >= 'a' && c <= 'z' ? static_cast<unsigned>(c - 'a' + 10)
                           : c >= 'A' && c <= 'Z' ? static_cast<unsigned>(c - 'A' + 10)
                                                  : 99u;
        if (d >= base) {
            break;
        }
        n = n * base + d;
    }
    return static_cast<std::int32_t>(minus ? 0u - n : n);
}

std::size_t LineEndSize(const std::string& f, std::size_t at) {
    if (at >= f.size()) {
        return 0;
    }
    return f[at] == '\r' && at + 1 < f.size() && f[at + 1] == '\n' ? 2 : 1;
}

// The bytes the editor must write, by the model's positions. An added line ends as the line
// before it does; where none before it has an end, as the file's first line (CRLF in a file
// without one).
std::string Expected(const std::string& f, const Model& m, const std::string& sectionName,
                     const std::string& keyName, const IniEdit& edit) {
    std::string lineEnd = "\r\n";
    const std::size_t first = f.find_first_of("\r\n", m.textBegin);
    if (first != std::string::npos) {
        lineEnd = f.substr(first, LineEndSize(f, first));
    }
    std::string value = std::string(edit.value);
    const bool quote =
        !value.empty() &&
        (Blank(static_cast<unsigned char>(value[0])) ||
         Blank(static_cast<unsigned char>(value.back())) ||
         (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0]));
    if (quote) {
        value = "\"" + value + "\"";
    }
    const bool endsWithBreak =
        f.size() == m.textBegin || Break(static_cast<unsigned char>(f.back()));
    const Section* section = FindSection(m, sectionName);
    if (section == nullptr) {
        if (edit.remove) {
            return f;
        }
        if (!endsWithBreak) {
            return f + lineEnd + "[" + sectionName + "]" + lineEnd + keyName + "=" + value;
        }
        // The file's last line end (none in a file without lines).
        const std::size_t n = f.size();
        const std::string lastEnd = n == m.textBegin ? lineEnd
                                    : n >= 2 && f[n - 2] == '\r' && f[n - 1] == '\n'
                                        ? "\r\n"
                                        : f.substr(n - 1);
        return f + "[" + sectionName + "]" + lastEnd + keyName + "=" + value + lastEnd;
    }
    if (edit.remove) {
        // Every line of the key goes with its line end; a file whose last line had none still
        // ends without one, so the line end before a removed last line goes too.
        std::string out;
        std::size_t from = 0;
        bool lastLineRemoved = false;
        for (const Key& k : section->keys) {
            if (Lower(k.name) == Lower(keyName)) {
                out += f.substr(from, k.start - from);
                from = k.lineEnd + LineEndSize(f, k.lineEnd);
                lastLineRemoved = from == f.size();
            }
        }
        out += f.substr(from);
        if (lastLineRemoved && !endsWithBreak) {
            const std::size_t n = out.size();
            if (n >= 2 && out[n - 2] == '\r' && out[n - 1] == '\n') {
                out.resize(n - 2);
            } else if (n >= 1 && Break(static_cast<unsigned char>(out[n - 1]))) {
                out.resize(n - 1);
            }
        }
        return out;
    }
    const Key* key = FindKey(section, keyName);
    if (key != nullptr) {
        if (key->value) {
            return f.substr(0, key->valueBegin) + value + f.substr(key->valueEnd);
        }
        return f.substr(0, key->textEnd) + "=" + value + f.substr(key->textEnd);
    }
    std::size_t after = section->headerLineEnd;
    for (const Key& k : section->keys) {
        if (k.value) {
            after = k.lineEnd;
        }
    }
    const std::size_t size = LineEndSize(f, after);
    const std::string added = keyName + "=" + value;
    if (size == 0) {
        return f + lineEnd + added;
    }
    return f.substr(0, after + size) + added + f.substr(after, size) + f.substr(after + size);
}

// ---- the checks -----------------------------------------------------------------------------

[[noreturn]] void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
    std::abort();
}

std::string Show(const std::optional<std::string>& v) {
    return v ? "\"" + *v + "\"" : "(none)";
}

void CheckLookups(const std::string& f, const Model& m, const std::vector<std::string>& sections,
                  const std::vector<std::string>& keys) {
    const ProfileText text(f);
    for (const std::string& s : sections) {
        for (const std::string& k : keys) {
            std::string_view got;
            const std::optional<std::string> ours =
                text.GetString(s, k, got) ? std::optional<std::string>(got) : std::nullopt;
            const std::optional<std::string> model = Get(m, s, k);
            if (ours != model) {
                Fail("lookup",
                     "[" + s + "] " + k + ": reader " + Show(ours) + ", model " + Show(model));
            }
            bool present = false;
            if (text.GetInt(s, k, 42, present) != GetInt(m, s, k, 42)) {
                Fail("integer", "[" + s + "] " + k);
            }
        }
    }
}

bool Writable(const std::string& name) {
    return !name.empty() && name.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

const char* const Values[] = {
    "0", "vis_quorvantis2.dll", " padded ", "\"quoted\"", "", "'", "a=b", "\"x'"};
constexpr std::size_t ValueCount = sizeof Values / sizeof Values[0];
constexpr std::size_t MaxSections = 6;
constexpr std::size_t MaxKeys = 12;

} // namespace

// The installer's choice made in the file and given back from its record.
static void CheckChoiceCycle(std::string_view file) {
    const IniWriter append = [](void* context, std::string_view piece) {
        static_cast<std::string*>(context)->append(piece);
    };
    ChoiceRecord record;
    if (!RecordChoice(file, record)) {
        Fail("choice", "not recorded");
    }
    std::string chosen;
    if (MakeChoice(file, append, &chosen) != IniEditResult::Done) {
        Fail("choice", "not made");
    }
    if (chosen.size() > MadeChoiceSizeBound(file)) {
        Fail("choice", "larger than its bound");
    }
    const Model m = Load(chosen);
    for (const ChoiceSetting& setting : ChoiceSettings) {
        if (Get(m, std::string(ChoiceSection), std::string(setting.key)) !=
            std::optional<std::string>(setting.value)) {
            Fail("choice", std::string(setting.key) + " reads back otherwise");
        }
    }
    std::string back;
    if (GiveBackChoice(chosen, record, append, &back) != GiveBack::Given) {
        Fail("choice", "not given back");
    }
    if (back.size() > GivenBackSizeBound(chosen, record)) {
        Fail("choice", "given back larger than its bound");
    }
    back.resize(DropAddedSection(back.data(), back.size(), record.sectionAdded));
    if (back != file) {
        Fail("choice", "given back, the file differs");
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const unsigned choice = data[0], keyChoice = data[1];
    // A heap block of exactly the file's size: one byte too far is an AddressSanitizer report.
    const std::size_t fileSize = size - 2;
    const std::unique_ptr<char[]> bytes(new char[fileSize]);
    std::memcpy(bytes.get(), data + 2, fileSize);
    const std::string_view file(bytes.get(), fileSize);
    const std::string f(file);

    const Model m = Load(f);
    const ProfileText text(file);
    std::string out;
    const IniWriter append = [](void* context, std::string_view piece) {
        static_cast<std::string*>(context)->append(piece);
    };
    const IniEdit probe{"disvis", "0"};
    if (m.utf16) {
        if (text.Encoding() != ProfileEncoding::Utf16 ||
            EditIniSection(file, "Winamp", &probe, 1, append, &out) != IniEditResult::Utf16 ||
            !out.empty()) {
            Fail("UTF-16", "not refused");
        }
        return 0;
    }

    // The lines cover the text from its start to its end, one after the other.
    std::size_t at = text.TextBegin();
    for (const ProfileLine& line : text.Lines()) {
        if (line.begin != at || line.textEnd < line.begin || line.end <= line.begin ||
            line.end < line.textEnd) {
            Fail("lines", "not contiguous at " + std::to_string(at));
        }
        at = line.end;
    }
    if (at != f.size()) {
        Fail("lines", "do not reach the end");
    }

    // Every name of the file, a few fixed ones, and names with blanks around.
    std::vector<std::string> sections = {"Winamp", " winamp ", ""};
    std::vector<std::string> keys = {"disvis", "VISDir ", ""};
    for (const Section& s : m.sections) {
        sections.push_back(s.name);
        for (const Key& k : s.keys) {
            keys.push_back(k.name);
        }
    }
    // Enough to meet every rule; each lookup reads the whole file, twice.
    if (sections.size() > MaxSections) {
        sections.resize(MaxSections);
    }
    if (keys.size() > MaxKeys) {
        keys.resize(MaxKeys);
    }
    CheckLookups(f, m, sections, keys);

    // One edit: a section and a key of the file, or the installer's.
    std::string section = TrimBlanks(sections[choice % sections.size()]);
    std::string key = TrimBlanks(keys[keyChoice % keys.size()]);
    if (!Writable(section)) {
        section = "Winamp";
    }
    if (!Writable(key) || key[0] == '[' || key.find('=') != std::string::npos) {
        key = "disvis";
    }
    const bool remove = (choice / 16) % 4 == 0;
    const IniEdit edit{key, Values[(choice / 64 + keyChoice) % ValueCount], remove};
    if (EditIniSection(file, section, &edit, 1, append, &out) != IniEditResult::Done) {
        Fail("edit", "refused [" + section + "] " + key);
    }
    const std::string expected = Expected(f, m, section, key, edit);
    if (out != expected) {
        Fail("edit", "[" + section + "] " + key + (remove ? " removed" : " set") +
                         ": other bytes than the model's");
    }
    const Model edited = Load(out);
    const std::optional<std::string> now = Get(edited, section, key);
    if (now != (remove ? std::nullopt : std::optional<std::string>(edit.value))) {
        Fail("edit", "[" + section + "] " + key + " reads back " + Show(now));
    }
    CheckLookups(out, edited, sections, keys);
    CheckChoiceCycle(file);
    return 0;
}
