#include "player_settings.h"

#include "sentence.h"

// Plain loops over indices throughout: ini_helper.dll has no C runtime for the library's
// searches and copies to call into.

namespace {

constexpr std::string_view WinampSection = "Winamp"; // of paths.ini and of winamp.ini
constexpr std::u16string_view PathsIniName = u"paths.ini";
constexpr std::u16string_view DefaultVisFolderName = u"Plugins";

bool IsSeparator(char16_t c) {
    return c == u'\\' || c == u'/';
}

bool IsDriveLetter(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

char16_t UpperAscii(char16_t c) {
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

// "X:" and what follows it.
bool HasDrive(std::u16string_view path) {
    return path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == u':';
}

bool IsUnc(std::u16string_view path) {
    return path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]);
}

// The length of a full path's root ("C:" before its first separator, or "\\server\share");
// 0 for a path that is not full.
std::size_t RootLength(std::u16string_view path) {
    if (HasDrive(path)) {
        return path.size() >= 3 && IsSeparator(path[2]) ? 2 : 0;
    }
    if (!IsUnc(path)) {
        return 0;
    }
    std::size_t i = 2;
    for (int part = 0; part < 2; ++part) { // the server, then the share
        const std::size_t start = i;
        while (i < path.size() && !IsSeparator(path[i])) {
            ++i;
        }
        if (i == start) {
            return 0;
        }
        if (part == 0) {
            if (i == path.size()) {
                return 0;
            }
            ++i;
        }
    }
    return i;
}

std::u16string_view Tail(std::u16string_view s, std::size_t from) {
    return {s.data() + from, s.size() - from};
}

// The root of a full path, separators as '\'.
bool AppendRoot(PlayerText& out, std::u16string_view root) {
    for (char16_t c : root) {
        const char16_t one[1] = {IsSeparator(c) ? u'\\' : c};
        if (!out.Append({one, 1})) {
            return false;
        }
    }
    return true;
}

// Appends the segments of `rest` to a path whose root is `rootLength` long: "." and empty ones
// dropped, ".." taking back the last one (never the root).
bool AppendSegments(PlayerText& out, std::size_t rootLength, std::u16string_view rest) {
    std::size_t i = 0;
    while (i < rest.size()) {
        while (i < rest.size() && IsSeparator(rest[i])) {
            ++i;
        }
        const std::size_t start = i;
        while (i < rest.size() && !IsSeparator(rest[i])) {
            ++i;
        }
        const std::u16string_view segment(rest.data() + start, i - start);
        if (segment.empty() || (segment.size() == 1 && segment[0] == u'.')) {
            continue;
        }
        if (segment.size() == 2 && segment[0] == u'.' && segment[1] == u'.') {
            std::size_t cut = out.length;
            while (cut > rootLength && out.text[cut - 1] != u'\\') {
                --cut;
            }
            out.length = cut > rootLength ? cut - 1 : rootLength;
            out.text[out.length] = u'\0';
            continue;
        }
        if (!out.Append(u"\\") || !out.Append(segment)) {
            return false;
        }
    }
    return true;
}

// A drive's root keeps its separator: "C:" alone would mean the drive's current folder.
bool FinishRoot(PlayerText& out, std::size_t rootLength, bool drive) {
    return !drive || out.length != rootLength || out.Append(u"\\");
}

// ---- text ---------------------------------------------------------------------------------

// Strict UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF), as UTF-16.
PlatformAnswer DecodeUtf8(std::string_view bytes, PlayerText& out) {
    out.Clear();
    std::size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char lead = static_cast<unsigned char>(bytes[i]);
        std::size_t more = 0;
        char32_t c = 0;
        char32_t least = 0;
        if (lead < 0x80) {
            c = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            more = 1, c = lead & 0x1Fu, least = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2, c = lead & 0x0Fu, least = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            more = 3, c = lead & 0x07u, least = 0x10000;
        } else {
            return PlatformAnswer::None;
        }
        if (bytes.size() - i - 1 < more) {
            return PlatformAnswer::None;
        }
        for (std::size_t k = 1; k <= more; ++k) {
            const unsigned char next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0u) != 0x80u) {
                return PlatformAnswer::None;
            }
            c = (c << 6) | (next & 0x3Fu);
        }
        if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            return PlatformAnswer::None;
        }
        i += more + 1;
        char16_t units[2];
        std::size_t count = 1;
        if (c >= 0x10000) {
            units[0] = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            units[1] = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FFu));
            count = 2;
        } else {
            units[0] = static_cast<char16_t>(c);
        }
        if (!out.Append({units, count})) {
            return PlatformAnswer::TooLong;
        }
    }
    return PlatformAnswer::Done;
}

// The most bytes one UTF-16 unit takes in UTF-8 (a pair of them, four).
constexpr std::size_t Utf8BytesPerUnit = 3;

// The code point that starts at units[i] (an unpaired surrogate: U+FFFD), and how many units
// it takes.
template <class Unit>
char32_t CodePointAt(const Unit& unit, std::size_t size, std::size_t i, std::size_t& taken) {
    const char32_t c = unit(i);
    taken = 1;
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < size) {
        const char32_t low = unit(i + 1);
        if (low >= 0xDC00 && low < 0xE000) {
            taken = 2;
            return 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        }
    }
    return c >= 0xD800 && c < 0xE000 ? 0xFFFD : c;
}

// The UTF-8 bytes of `c` into `bytes`; returns how many. The lead byte says how many follow;
// each that follows carries 6 bits, highest first.
std::size_t Utf8Of(char32_t c, char (&bytes)[4]) {
    std::size_t count = 0;
    if (c < 0x80) {
        bytes[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        bytes[0] = static_cast<char>(0xC0 | (c >> 6));
        count = 2;
    } else if (c < 0x10000) {
        bytes[0] = static_cast<char>(0xE0 | (c >> 12));
        count = 3;
    } else {
        bytes[0] = static_cast<char>(0xF0 | (c >> 18));
        count = 4;
    }
    for (std::size_t k = 1; k < count; ++k) {
        bytes[k] = static_cast<char>(0x80 | ((c >> (6 * (count - 1 - k))) & 0x3F));
    }
    return count;
}

// A UTF-16 file (after its byte order mark, FF FE little-endian, FE FF big-endian) as UTF-8 in
// `out`, which holds Utf8BytesPerUnit bytes for each unit; an odd last byte is no unit. Its
// NULs, line ends and brackets stay where they were, so the profile reader reads the UTF-8 as
// the profile functions read the UTF-16.
std::string_view Utf8OfUtf16File(std::string_view file, char* out) {
    const bool little = static_cast<unsigned char>(file[0]) == 0xFF;
    const std::size_t units = (file.size() - 2) / 2;
    const auto unit = [&](std::size_t i) {
        const unsigned char a = static_cast<unsigned char>(file[2 + 2 * i]);
        const unsigned char b = static_cast<unsigned char>(file[3 + 2 * i]);
        return static_cast<char32_t>(little ? a | (b << 8) : (a << 8) | b);
    };
    std::size_t length = 0;
    for (std::size_t i = 0; i < units;) {
        std::size_t taken = 0;
        char bytes[4];
        const std::size_t count = Utf8Of(CodePointAt(unit, units, i, taken), bytes);
        for (std::size_t b = 0; b < count; ++b) {
            out[length++] = bytes[b];
        }
        i += taken;
    }
    return {out, length};
}

// ---- building the result ------------------------------------------------------------------

// Up to PlayerPathMaxLength characters of `text`: a text named in a result is shown even
// where it is too long to be used.
void SetCut(PlayerText& out, std::u16string_view text) {
    out.Clear();
    if (text.size() > PlayerPathMaxLength) {
        text = {text.data(), PlayerPathMaxLength};
    }
    out.Append(text);
}

void SetNumber(PlayerText& out, std::uint32_t n) {
    char16_t digits[10];
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<char16_t>(u'0' + n % 10);
        n /= 10;
    } while (n != 0);
    out.Clear();
    while (count > 0) {
        out.Append({&digits[--count], 1});
    }
}

// Equal but for the case of ASCII letters, as Windows compares the names of files and of
// environment variables for ASCII.
bool SameAsciiName(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (UpperAscii(a[i]) != UpperAscii(b[i])) {
            return false;
        }
    }
    return true;
}

// A CSIDL number as the player reads it from the text between '{' and '}': an optional '-',
// then the digits up to the first that is none; no digits give 0. Beyond 32 bits it stays at
// the largest value, as the C runtime's conversions do.
std::int32_t FolderNumber(std::u16string_view text) {
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == u'-';
    i += negative ? 1 : 0;
    constexpr std::int64_t Largest = 2147483648; // -(INT32_MIN), the largest magnitude kept
    std::int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        magnitude = magnitude * 10 + (text[i] - u'0');
        if (magnitude > Largest) {
            magnitude = Largest;
        }
    }
    if (negative) {
        return static_cast<std::int32_t>(-magnitude);
    }
    return static_cast<std::int32_t>(magnitude < Largest ? magnitude : Largest - 1);
}

// A path that is `name` in the folder given as `folder` (a relative folder as the player has
// it), for the sentence that shows it: joined as PathCombine joins them, without resolving.
void JoinGiven(std::u16string_view folder, std::u16string_view name, PlayerText& out) {
    out.Clear();
    if (!name.empty() && IsSeparator(name[0])) {
        SetCut(out, name);
        return;
    }
    out.Append(folder);
    if (out.length > 0 && !IsSeparator(out.text[out.length - 1])) {
        out.Append(u"\\");
    }
    if (!out.Append(name)) {
        SetCut(out, name);
    }
}

class Resolver {
public:
    Resolver(const PlayerPlatform& platform, PlayerSettings& out) : platform_(platform), out_(out) {
        out.result = SettingsResult::Ok;
        out.resultFile.Clear();
        out.resultKey = {};
        out.resultDetail.Clear();
        out.playerFolder.Clear();
        out.pathsIniRead = false;
        for (PlayerPath* path : {&out.settingsFolder, &out.winampIni, &out.visFolder}) {
            path->path.Clear();
            path->relative = false;
            path->given.Clear();
        }
        out.winampIniRead = false;
        out.encoding = TextEncoding::Utf8NoLine;
        out.visDir.present = false;
        out.visDir.value.Clear();
        out.visPluginName.present = false;
        out.visPluginName.value.Clear();
        SetByte(out.visPluginNum, false, DefaultVisPluginNum);
        SetByte(out.visPluginAutoexec, false, DefaultVisPluginAutoexec);
        SetByte(out.disVis, false, DefaultDisVis);
        out.visPluginPriority = {false, DefaultVisPluginPriority};
    }

    SettingsResult Run(std::u16string_view playerFolder) {
        if (const SettingsResult r = FindFiles(playerFolder); r != SettingsResult::Ok) {
            return r;
        }
        return ReadWinampIni();
    }

private:
    static void SetByte(PlayerByteSetting& setting, bool present, std::int32_t given) {
        setting.present = present;
        setting.given = given;
        setting.value = static_cast<std::uint8_t>(static_cast<std::uint32_t>(given) & 0xFFu);
    }

    SettingsResult Fail(SettingsResult result, std::u16string_view file, std::string_view key) {
        out_.result = result;
        SetCut(out_.resultFile, file);
        out_.resultKey = key;
        return result;
    }

    // A path in `folder`.
    static bool Join(std::u16string_view folder, std::u16string_view name, PlayerText& out) {
        return FullPlayerPath(folder, name, out) == PathResult::Done;
    }

    // `value`, as the player has it, as `path`: full, or relative to the folder the player is
    // started in and taken from its own folder here. False where that is too long.
    bool SetPath(PlayerPath& path, std::u16string_view value) {
        path.relative = !IsFullPlayerPath(value);
        path.given.Clear();
        if (path.relative) {
            path.given.Set(value);
        }
        return Join(out_.playerFolder.View(), value, path.path);
    }

    PlatformAnswer DecodeText(std::string_view bytes, bool utf8, PlayerText& value) const {
        return utf8 ? DecodeUtf8(bytes, value)
                    : platform_.decodeAnsi(platform_.context, bytes, value);
    }

    // A value of the file `file`, decoded, in `value`.
    SettingsResult Decode(std::string_view bytes, bool utf8, std::u16string_view file,
                          std::string_view key, PlayerText& value) {
        switch (DecodeText(bytes, utf8, value)) {
        case PlatformAnswer::Done:
            return SettingsResult::Ok;
        case PlatformAnswer::TooLong:
            return Fail(SettingsResult::PathTooLong, file, key);
        case PlatformAnswer::None:
            break;
        }
        return Fail(utf8 ? SettingsResult::NotUtf8 : SettingsResult::NotAnsi, file, key);
    }

    // ---- the scan of a paths.ini value (the header has its rules) ----

    class Expansion {
    public:
        Expansion(const Resolver& resolver, PlayerText& out) : resolver_(resolver), out_(out) {
            out_.Clear();
        }
        bool tooLong() const { return tooLong_; }

        void Write(std::u16string_view text) {
            if (!tooLong_ && !out_.Append(text)) {
                tooLong_ = true;
            }
        }
        void WriteVariable(const PlayerText& name) {
            if (name.length == 0) {
                return;
            }
            // The player's own two, set before it reads paths.ini, whatever was set before.
            if (SameAsciiName(name.View(), u"WINAMP_PROGRAM_DIR")) {
                Write(resolver_.programDir_.View());
                return;
            }
            if (SameAsciiName(name.View(), u"WINAMP_ROOT_DIR")) {
                Write(resolver_.rootDir_.View());
                return;
            }
            const PlayerPlatform& p = resolver_.platform_;
            PlayerText value;
            Take(p.environmentVariable(p.context, name.text, value), value);
        }
        void WriteFolder(std::int32_t csidl) {
            const PlayerPlatform& p = resolver_.platform_;
            PlayerText folder;
            Take(p.shellFolder(p.context, csidl, folder), folder);
        }

    private:
        void Take(PlatformAnswer answer, const PlayerText& text) {
            if (answer == PlatformAnswer::Done) {
                Write(text.View());
            } else if (answer == PlatformAnswer::TooLong) {
                tooLong_ = true;
            }
        }

        const Resolver& resolver_;
        PlayerText& out_;
        bool tooLong_ = false;
    };

    // `value` expanded into `out`; false where the result does not fit.
    bool Expand(std::u16string_view value, PlayerText& out) const {
        enum class Open { Nothing, Variable, Number };
        Open open = Open::Nothing;
        // The plain text, the variable's name or the number since the last '%' or '{'.
        PlayerText held;
        held.Clear();
        Expansion expansion(*this, out);
        for (const char16_t c : value) {
            if (c == u'%') {
                if (open == Open::Variable) {
                    expansion.WriteVariable(held);
                    open = Open::Nothing;
                } else {
                    expansion.Write(held.View());
                    open = Open::Variable;
                }
                held.Clear();
            } else if (c == u'{' && open != Open::Variable) {
                expansion.Write(held.View());
                held.Clear();
                open = Open::Number;
            } else if (c == u'}' && open == Open::Variable) {
                held.Append(u"}");
                expansion.WriteFolder(0);
            } else if (c == u'}') {
                expansion.WriteFolder(open == Open::Number ? FolderNumber(held.View()) : 0);
                held.Clear();
                open = Open::Nothing;
            } else {
                held.Append({&c, 1}); // no longer than the value, which fits
            }
        }
        expansion.Write(held.View());
        return !expansion.tooLong();
    }

    // A value of [Winamp] in paths.ini, decoded and expanded into `value`; `given` false where
    // the file has none (or an empty one), `fits` false where it or its expansion is longer
    // than a path may be.
    SettingsResult PathsIniValue(const ProfileText& file, bool utf8, std::u16string_view fileName,
                                 std::string_view key, PlayerText& value, bool& given, bool& fits) {
        std::string_view bytes;
        given = file.GetString(WinampSection, key, bytes) && !bytes.empty();
        fits = true;
        value.Clear();
        if (!given) {
            return SettingsResult::Ok;
        }
        PlayerText decoded;
        switch (DecodeText(bytes, utf8, decoded)) {
        case PlatformAnswer::Done:
            fits = Expand(decoded.View(), value);
            return SettingsResult::Ok;
        case PlatformAnswer::TooLong: // the caller gives the player's answer to that
            fits = false;
            return SettingsResult::Ok;
        case PlatformAnswer::None:
            break;
        }
        return Fail(utf8 ? SettingsResult::NotUtf8 : SettingsResult::NotAnsi, fileName, key);
    }

    // The player's folder, paths.ini, the settings folder and the settings file.
    SettingsResult FindFiles(std::u16string_view playerFolder) {
        if (!IsFullPlayerPath(playerFolder)) {
            return Fail(SettingsResult::BadPlayerFolder, playerFolder, {});
        }
        PlayerText pathsIni;
        if (FullPlayerPath(u"", playerFolder, out_.playerFolder) != PathResult::Done ||
            !Join(out_.playerFolder.View(), PathsIniName, pathsIni)) {
            return Fail(SettingsResult::PathTooLong, playerFolder, {});
        }
        const std::u16string_view player = out_.playerFolder.View();
        programDir_.Set(player);
        rootDir_.Set({player.data(), RootLength(player)});
        if (HasDrive(player)) {
            rootDir_.Append(u"\\");
        }

        const FileBytes bytes = platform_.readFile(platform_.context, pathsIni.text);
        if (bytes.state == FileState::Unreadable) {
            SetNumber(out_.resultDetail, bytes.error);
            return Fail(SettingsResult::PathsIniUnreadable, pathsIni.View(), {});
        }
        bool inidirGiven = false, inidirFits = true, inifileGiven = false, inifileFits = true;
        PlayerText inidir, inifile;
        if (bytes.state == FileState::Read) {
            ProfileText text(bytes.bytes);
            bool utf8 = text.Encoding() == ProfileEncoding::Utf8;
            if (text.Encoding() == ProfileEncoding::Utf16) {
                char* room = platform_.room(platform_.context,
                                            bytes.bytes.size() / 2 * Utf8BytesPerUnit + 1);
                if (room == nullptr) {
                    return Fail(SettingsResult::NoMemory, pathsIni.View(), {});
                }
                text = ProfileText(Utf8OfUtf16File(bytes.bytes, room));
                utf8 = true;
            }
            out_.pathsIniRead = true;
            if (const SettingsResult r = PathsIniValue(text, utf8, pathsIni.View(), "inidir",
                                                       inidir, inidirGiven, inidirFits);
                r != SettingsResult::Ok) {
                return r;
            }
            if (const SettingsResult r = PathsIniValue(text, utf8, pathsIni.View(), "inifile",
                                                       inifile, inifileGiven, inifileFits);
                r != SettingsResult::Ok) {
                return r;
            }
        }
        // An inidir that is empty, or longer than a path may be, is dropped.
        if (inidirGiven && inidirFits && inidir.length > 0) {
            if (!SetPath(out_.settingsFolder, inidir.View())) {
                return Fail(SettingsResult::PathTooLong, pathsIni.View(), "inidir");
            }
        } else {
            out_.settingsFolder.path.Set(player);
        }
        if (!inifileFits) {
            return Fail(SettingsResult::PathTooLong, pathsIni.View(), "inifile");
        }
        const std::u16string_view name =
            inifileGiven && inifile.length > 0 ? inifile.View() : DefaultSettingsFileName;
        PlayerPath& ini = out_.winampIni;
        if (!Join(out_.settingsFolder.path.View(), name, ini.path)) {
            return Fail(SettingsResult::PathTooLong, out_.settingsFolder.path.View(), {});
        }
        ini.relative = out_.settingsFolder.relative && !IsFullPlayerPath(name);
        if (ini.relative) {
            JoinGiven(out_.settingsFolder.given.View(), name, ini.given);
        }
        return SettingsResult::Ok;
    }

    SettingsResult ReadText(const ProfileText& file, std::string_view key,
                            PlayerTextSetting& setting) {
        std::string_view bytes;
        setting.present = file.GetString(WinampSection, key, bytes);
        if (!setting.present) {
            return SettingsResult::Ok;
        }
        return Decode(bytes, out_.encoding != TextEncoding::Ansi, out_.winampIni.path.View(), key,
                      setting.value);
    }

    SettingsResult ReadWinampIni() {
        const std::u16string_view player = out_.playerFolder.View();
        const std::u16string_view ini = out_.winampIni.path.View();
        const FileBytes bytes = platform_.readFile(platform_.context, out_.winampIni.path.text);
        if (bytes.state == FileState::Unreadable) {
            SetNumber(out_.resultDetail, bytes.error);
            return Fail(SettingsResult::WinampIniUnreadable, ini, {});
        }
        if (bytes.state == FileState::Read) {
            const ProfileText text(bytes.bytes);
            if (text.Encoding() == ProfileEncoding::Utf16) {
                return Fail(SettingsResult::WinampIniUtf16, ini, {});
            }
            out_.winampIniRead = true;
            bool line = false;
            const bool utf8 = text.GetInt(WinampSection, "utf8", 1, line) != 0;
            out_.encoding = text.Encoding() == ProfileEncoding::Utf8 ? TextEncoding::Utf8Mark
                            : !utf8                                  ? TextEncoding::Ansi
                            : line                                   ? TextEncoding::Utf8Line
                                                                     : TextEncoding::Utf8NoLine;
            if (const SettingsResult r = ReadText(text, "VISDir", out_.visDir);
                r != SettingsResult::Ok) {
                return r;
            }
            if (const SettingsResult r = ReadText(text, "visplugin_name", out_.visPluginName);
                r != SettingsResult::Ok) {
                return r;
            }
            const struct {
                std::string_view key;
                PlayerByteSetting& setting;
            } numbers[] = {
                {"visplugin_num", out_.visPluginNum},
                {"visplugin_autoexec", out_.visPluginAutoexec},
                {"disvis", out_.disVis},
            };
            for (const auto& number : numbers) {
                bool present = false;
                const std::int32_t given =
                    text.GetInt(WinampSection, number.key, number.setting.given, present);
                SetByte(number.setting, present, given);
            }
            out_.visPluginPriority.value =
                text.GetInt(WinampSection, "visplugin_priority", out_.visPluginPriority.value,
                            out_.visPluginPriority.present);
        }
        if (out_.visDir.present && out_.visDir.value.length > 0) {
            if (!SetPath(out_.visFolder, out_.visDir.value.View())) {
                return Fail(SettingsResult::PathTooLong, ini, "VISDir");
            }
        } else if (!Join(player, DefaultVisFolderName, out_.visFolder.path)) {
            return Fail(SettingsResult::PathTooLong, player, {});
        }
        out_.result = SettingsResult::Ok;
        SetCut(out_.resultFile, ini);
        return SettingsResult::Ok;
    }

    const PlayerPlatform& platform_;
    PlayerSettings& out_;
    PlayerText programDir_; // WINAMP_PROGRAM_DIR, as the player sets it
    PlayerText rootDir_;    // WINAMP_ROOT_DIR
};

} // namespace

bool PlayerText::Append(std::u16string_view more) {
    if (more.size() > PlayerPathMaxLength - length) {
        return false;
    }
    for (char16_t c : more) {
        text[length++] = c;
    }
    text[length] = u'\0';
    return true;
}

bool IsFullPlayerPath(std::u16string_view path) {
    return RootLength(path) != 0;
}

PathResult FullPlayerPath(std::u16string_view base, std::u16string_view path, PlayerText& out) {
    out.Clear();
    // The result: a root, then the segments of `first`, then those of `second`.
    std::u16string_view root, first, second;
    const bool sameDrive = HasDrive(path) && HasDrive(base) && RootLength(base) != 0 &&
                           UpperAscii(base[0]) == UpperAscii(path[0]);
    if (const std::size_t length = RootLength(path); length != 0) {
        root = {path.data(), length};
        first = Tail(path, length);
    } else if (HasDrive(path) && !sameDrive) {
        root = {path.data(), 2}; // D:x with the base elsewhere: from the drive's root
        first = Tail(path, 2);
    } else {
        const std::size_t length = RootLength(base);
        if (length == 0) {
            return PathResult::NotFull;
        }
        root = {base.data(), length};
        const std::u16string_view rest = HasDrive(path) ? Tail(path, 2) : path;
        if (!rest.empty() && IsSeparator(rest[0])) {
            first = rest; // \x: from the base's root
        } else {
            first = Tail(base, length);
            second = rest;
        }
    }
    if (!AppendRoot(out, root) || !AppendSegments(out, root.size(), first) ||
        !AppendSegments(out, root.size(), second) ||
        !FinishRoot(out, root.size(), HasDrive(root))) {
        out.Clear();
        return PathResult::TooLong;
    }
    return PathResult::Done;
}

bool ParentOfPlayerPath(std::u16string_view path, PlayerText& out) {
    PlayerText full;
    if (FullPlayerPath(u"", path, full) != PathResult::Done) {
        return false;
    }
    const std::size_t root = RootLength(full.View());
    std::size_t cut = full.length;
    while (cut > root && full.text[cut - 1] != u'\\') {
        --cut;
    }
    if (cut <= root || cut == full.length) { // a root: "C:\" ends in its separator
        return false;
    }
    return FullPlayerPath(u"", {full.text, cut - 1}, out) == PathResult::Done;
}

SettingsResult ResolvePlayerSettings(std::u16string_view playerFolder,
                                     const PlayerPlatform& platform, PlayerSettings& out) {
    return Resolver(platform, out).Run(playerFolder);
}

namespace {

// "<file>: <key> " where there is a key.
void FileAndKey(Sentence& line, std::u16string_view file, std::string_view key) {
    line << file << ": ";
    if (!key.empty()) {
        line << key << " ";
    }
}

// Why the player reads a text value as UTF-8, for the line that says it is not.
std::u16string_view WhyUtf8(const PlayerSettings& s, bool en) {
    if (s.resultKey == "inidir" || s.resultKey == "inifile" ||
        s.encoding == TextEncoding::Utf8Mark) {
        return en ? u"the file starts with a UTF-8 byte order mark"
                  : u"файл начинается с метки порядка байтов UTF-8";
    }
    if (s.encoding == TextEncoding::Utf8Line) {
        return en ? u"the file says utf8=1" : u"в файле указано utf8=1";
    }
    return en ? u"the file has no utf8 line, which Winamp takes for utf8=1"
              : u"в файле нет строки utf8, а это для Winamp значит utf8=1";
}

// A relative path of the player's, for DescribeSettingsNote.
void RelativeNote(Sentence& line, std::u16string_view file, std::string_view key,
                  const PlayerPath& path, bool en) {
    line << file << ": " << key
         << (en ? u" gives the relative path " : u" задаёт относительный путь ")
         << path.given.View()
         << (en ? u", which Winamp takes from the folder it is started in: "
                : u", который Winamp отсчитывает от папки, в которой его запустили: ")
         << path.path.View()
         << (en ? u" when it is started from its own folder (from a shortcut or from Explorer)"
                : u", если он запущен из своей папки (с ярлыка или из Проводника)");
}

} // namespace

std::size_t DescribeSettingsResult(const PlayerSettings& s, char16_t* text, std::size_t capacity,
                                   Language language) {
    const bool en = language == Language::English;
    Sentence line(text, capacity);
    const std::u16string_view detail = s.resultDetail.View();
    FileAndKey(line, s.resultFile.View(), s.resultKey);
    switch (s.result) {
    case SettingsResult::Ok:
        if (s.winampIniRead) {
            line << (en ? u"the player's settings" : u"настройки проигрывателя");
        } else {
            line << (en ? u"not there yet; the player starts with its defaults"
                        : u"его пока нет; проигрыватель запускается с настройками по умолчанию");
        }
        break;
    case SettingsResult::BadPlayerFolder:
        line << (en ? u"not a full path to the player's folder (C:\\... or \\\\server\\share\\...)"
                    : u"не полный путь к папке проигрывателя (C:\\... или \\\\server\\share\\...)");
        break;
    case SettingsResult::PathsIniUnreadable:
    case SettingsResult::WinampIniUnreadable:
        line << (en ? u"cannot be read (error " : u"не читается (ошибка ") << detail << ")";
        break;
    case SettingsResult::WinampIniUtf16:
        line << (en ? u"UTF-16 text, which is not read here; save it as ANSI or UTF-8 text"
                    : u"текст в UTF-16, который здесь не читается; сохраните его как текст ANSI "
                      u"или UTF-8");
        break;
    case SettingsResult::PathTooLong:
        if (!s.resultKey.empty()) {
            line << (en ? u"gives " : u"даёт ");
        }
        line << (en ? u"more than " : u"больше ") << static_cast<std::int64_t>(PlayerPathMaxLength)
             << (en ? u" characters, more than a path may have"
                    : u" символов, а путь длиннее быть не может");
        break;
    case SettingsResult::NotUtf8:
        line << (en ? u"is not UTF-8 text, though Winamp reads it as UTF-8: "
                    : u"не текст в UTF-8, хотя Winamp читает его как UTF-8: ")
             << WhyUtf8(s, en);
        break;
    case SettingsResult::NotAnsi:
        line << (en ? u"is not text in the system's code page"
                    : u"не текст в кодовой странице системы");
        break;
    case SettingsResult::NoMemory:
        line << (en ? u"the system has no memory left to read it"
                    : u"системе не хватает памяти, чтобы его прочитать");
        break;
    }
    return line.length();
}

std::size_t DescribeSettingsNote(const PlayerSettings& s, char16_t* text, std::size_t capacity,
                                 Language language) {
    const bool en = language == Language::English;
    Sentence line(text, capacity);
    if (s.result != SettingsResult::Ok) {
        return 0;
    }
    if (s.settingsFolder.relative) {
        PlayerText pathsIni;
        FullPlayerPath(s.playerFolder.View(), PathsIniName, pathsIni);
        RelativeNote(line, pathsIni.View(), "inidir", s.settingsFolder, en);
    }
    if (s.visFolder.relative) {
        if (line.length() > 0) {
            line << "; ";
        }
        RelativeNote(line, s.winampIni.path.View(), "VISDir", s.visFolder, en);
    }
    return line.length();
}

std::size_t Utf8OfText(std::u16string_view text, char* out, std::size_t capacity) {
    std::size_t length = 0;
    const auto unit = [text](std::size_t i) { return static_cast<char32_t>(text[i]); };
    for (std::size_t i = 0; i < text.size() && capacity > 0;) {
        std::size_t taken = 0;
        char bytes[4];
        const std::size_t count = Utf8Of(CodePointAt(unit, text.size(), i, taken), bytes);
        if (length + count + 1 > capacity) {
            break;
        }
        for (std::size_t b = 0; b < count; ++b) {
            out[length++] = bytes[b];
        }
        i += taken;
    }
    if (capacity > 0) {
        out[length] = '\0';
    }
    return length;
}

bool SameAsciiFileName(std::u16string_view name, std::u16string_view ascii) {
    return SameAsciiName(name, ascii);
}
