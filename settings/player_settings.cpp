#include "player_settings.h"

// Plain loops over indices throughout: ini_helper.dll has no C runtime for the library's
// searches and copies to call into.

namespace {

constexpr std::string_view WinampSection = "Winamp"; // of paths.ini and of winamp.ini
constexpr std::u16string_view PathsIniName = u"paths.ini";
constexpr std::u16string_view WinampIniName = u"winamp.ini";
constexpr std::u16string_view DefaultVisFolderName = u"Plugins";
constexpr std::size_t MaxCsidlDigits = 9; // any number of nine digits fits in 32 bits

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

class Resolver {
public:
    Resolver(const PlayerPlatform& platform, PlayerSettings& out) : platform_(platform), out_(out) {
        out.result = SettingsResult::Ok;
        out.resultFile.Clear();
        out.resultKey = {};
        out.resultDetail.Clear();
        out.playerFolder.Clear();
        out.pathsIniRead = false;
        out.settingsFolder.Clear();
        out.winampIni.Clear();
        out.winampIniRead = false;
        out.utf8 = false;
        out.visDir.present = false;
        out.visDir.value.Clear();
        out.visFolder.Clear();
        out.visPluginName.present = false;
        out.visPluginName.value.Clear();
        out.visPluginNum = {false, DefaultVisPluginNum};
        out.visPluginAutoexec = {false, DefaultVisPluginAutoexec};
        out.disVis = {false, DefaultDisVis};
        out.visPluginPriority = {false, DefaultVisPluginPriority};
    }

    SettingsResult Run(std::u16string_view playerFolder) {
        if (const SettingsResult r = FindFiles(playerFolder); r != SettingsResult::Ok) {
            return r;
        }
        return ReadWinampIni();
    }

private:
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

    // A value of the file `file`, decoded, in `value`.
    SettingsResult Decode(std::string_view bytes, bool utf8, std::u16string_view file,
                          std::string_view key, PlayerText& value) {
        const PlatformAnswer answer =
            utf8 ? DecodeUtf8(bytes, value) : platform_.decodeAnsi(platform_.context, bytes, value);
        switch (answer) {
        case PlatformAnswer::Done:
            return SettingsResult::Ok;
        case PlatformAnswer::TooLong:
            return Fail(SettingsResult::PathTooLong, file, key);
        case PlatformAnswer::None:
            break;
        }
        return Fail(utf8 ? SettingsResult::NotUtf8 : SettingsResult::NotAnsi, file, key);
    }

    // %NAME% and {N} in a value of paths.ini, expanded once, left to right.
    SettingsResult Expand(std::u16string_view value, std::u16string_view file, std::string_view key,
                          PlayerText& out) {
        out.Clear();
        std::size_t i = 0;
        while (i < value.size()) {
            std::size_t close = i + 1;
            std::size_t literal = 1; // what stands as it is when no name follows
            PlatformAnswer answer = PlatformAnswer::None;
            PlayerText name, piece;
            if (value[i] == u'%') {
                while (close < value.size() && value[close] != u'%') {
                    ++close;
                }
                if (close == i + 1) {
                    literal = 2; // "%%"
                } else if (close < value.size()) {
                    literal = 0;
                    name.Set({value.data() + i + 1, close - i - 1}); // shorter than the value
                    answer = platform_.environmentVariable(platform_.context, name.text, piece);
                    if (answer == PlatformAnswer::None) {
                        out_.resultDetail.Set(name.View());
                        return Fail(SettingsResult::UnknownVariable, file, key);
                    }
                }
            } else if (value[i] == u'{') {
                std::uint32_t csidl = 0;
                while (close < value.size() && value[close] >= u'0' && value[close] <= u'9') {
                    csidl = csidl * 10 + static_cast<std::uint32_t>(value[close] - u'0');
                    ++close;
                }
                if (close > i + 1 && close < value.size() && value[close] == u'}') {
                    literal = 0;
                    // More digits than 32 bits hold name no folder, and are not asked about.
                    if (close - i - 1 <= MaxCsidlDigits) {
                        answer = platform_.shellFolder(platform_.context, csidl, piece);
                    }
                    if (answer == PlatformAnswer::None) {
                        out_.resultDetail.Set({value.data() + i + 1, close - i - 1});
                        return Fail(SettingsResult::UnknownFolder, file, key);
                    }
                }
            }
            if (literal > 0) {
                if (!out.Append({value.data() + i, literal})) {
                    return Fail(SettingsResult::PathTooLong, file, key);
                }
                i += literal;
                continue;
            }
            if (answer == PlatformAnswer::TooLong || !out.Append(piece.View())) {
                return Fail(SettingsResult::PathTooLong, file, key);
            }
            i = close + 1;
        }
        return SettingsResult::Ok;
    }

    // A path value of paths.ini: decoded, expanded, taken from `base`; `given` false where the
    // file gives none (or an empty one).
    SettingsResult PathValue(const ProfileText& file, std::u16string_view fileName,
                             std::string_view key, std::u16string_view base, PlayerText& path,
                             bool& given) {
        std::string_view bytes;
        given = file.GetString(WinampSection, key, bytes) && !bytes.empty();
        if (!given) {
            return SettingsResult::Ok;
        }
        PlayerText decoded, expanded;
        if (const SettingsResult r =
                Decode(bytes, file.Encoding() == ProfileEncoding::Utf8, fileName, key, decoded);
            r != SettingsResult::Ok) {
            return r;
        }
        if (const SettingsResult r = Expand(decoded.View(), fileName, key, expanded);
            r != SettingsResult::Ok) {
            return r;
        }
        if (FullPlayerPath(base, expanded.View(), path) != PathResult::Done) {
            return Fail(SettingsResult::PathTooLong, fileName, key);
        }
        return SettingsResult::Ok;
    }

    // The player's folder, paths.ini, the settings folder and winamp.ini.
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
        const FileBytes bytes = platform_.readFile(platform_.context, pathsIni.text);
        bool inidirGiven = false, inifileGiven = false;
        PlayerText inifile;
        if (bytes.state == FileState::Unreadable) {
            SetNumber(out_.resultDetail, bytes.error);
            return Fail(SettingsResult::PathsIniUnreadable, pathsIni.View(), {});
        }
        if (bytes.state == FileState::Read) {
            const ProfileText text(bytes.bytes);
            if (text.Encoding() == ProfileEncoding::Utf16) {
                return Fail(SettingsResult::PathsIniUtf16, pathsIni.View(), {});
            }
            out_.pathsIniRead = true;
            if (const SettingsResult r = PathValue(text, pathsIni.View(), "inidir", player,
                                                   out_.settingsFolder, inidirGiven);
                r != SettingsResult::Ok) {
                return r;
            }
            const std::u16string_view settings = inidirGiven ? out_.settingsFolder.View() : player;
            if (const SettingsResult r =
                    PathValue(text, pathsIni.View(), "inifile", settings, inifile, inifileGiven);
                r != SettingsResult::Ok) {
                return r;
            }
        }
        if (!inidirGiven) {
            out_.settingsFolder.Set(player);
        }
        if (inifileGiven) {
            out_.winampIni.Set(inifile.View());
        } else if (!Join(out_.settingsFolder.View(), WinampIniName, out_.winampIni)) {
            return Fail(SettingsResult::PathTooLong, out_.settingsFolder.View(), {});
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
        return Decode(bytes, out_.utf8, out_.winampIni.View(), key, setting.value);
    }

    SettingsResult ReadWinampIni() {
        const std::u16string_view player = out_.playerFolder.View();
        const std::u16string_view ini = out_.winampIni.View();
        const FileBytes bytes = platform_.readFile(platform_.context, out_.winampIni.text);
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
            bool present = false;
            out_.utf8 = text.GetInt(WinampSection, "utf8", 0, present) != 0 ||
                        text.Encoding() == ProfileEncoding::Utf8;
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
                PlayerNumberSetting& setting;
            } numbers[] = {
                {"visplugin_num", out_.visPluginNum},
                {"visplugin_autoexec", out_.visPluginAutoexec},
                {"disvis", out_.disVis},
                {"visplugin_priority", out_.visPluginPriority},
            };
            for (const auto& number : numbers) {
                number.setting.value = text.GetInt(WinampSection, number.key, number.setting.value,
                                                   number.setting.present);
            }
        }
        const bool visDirGiven = out_.visDir.present && out_.visDir.value.length > 0;
        if (!Join(player, visDirGiven ? out_.visDir.value.View() : DefaultVisFolderName,
                  out_.visFolder)) {
            return visDirGiven ? Fail(SettingsResult::PathTooLong, ini, "VISDir")
                               : Fail(SettingsResult::PathTooLong, player, {});
        }
        out_.result = SettingsResult::Ok;
        SetCut(out_.resultFile, ini);
        return SettingsResult::Ok;
    }

    const PlayerPlatform& platform_;
    PlayerSettings& out_;
};

// ---- descriptions -------------------------------------------------------------------------

class Sentence {
public:
    Sentence(char16_t* text, std::size_t capacity) : text_(text), capacity_(capacity) {
        if (capacity_ > 0) {
            text_[0] = u'\0';
        }
    }
    Sentence& operator<<(std::u16string_view s) {
        for (char16_t c : s) {
            Put(c);
        }
        return *this;
    }
    Sentence& operator<<(std::string_view ascii) {
        for (char c : ascii) {
            Put(static_cast<char16_t>(c));
        }
        return *this;
    }
    Sentence& operator<<(const char* ascii) { return *this << std::string_view(ascii); }
    Sentence& operator<<(std::size_t n) {
        PlayerText digits;
        SetNumber(digits, static_cast<std::uint32_t>(n));
        return *this << digits.View();
    }
    std::size_t length() const { return length_; }

private:
    void Put(char16_t c) {
        if (length_ + 1 < capacity_) {
            text_[length_++] = c;
            text_[length_] = u'\0';
        }
    }
    char16_t* text_;
    std::size_t capacity_;
    std::size_t length_ = 0;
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

std::size_t DescribeSettingsResult(const PlayerSettings& s, char16_t* text, std::size_t capacity,
                                   Language language) {
    const bool en = language == Language::English;
    Sentence line(text, capacity);
    line << s.resultFile.View() << ": ";
    const std::string_view key = s.resultKey;
    const std::u16string_view detail = s.resultDetail.View();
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
    case SettingsResult::PathsIniUtf16:
    case SettingsResult::WinampIniUtf16:
        line << (en ? u"UTF-16 text, which is not read here; save it as ANSI or UTF-8 text"
                    : u"текст в UTF-16, который здесь не читается; сохраните его как текст ANSI "
                      u"или UTF-8");
        break;
    case SettingsResult::UnknownVariable:
        line << key << (en ? u" uses %" : u" использует переменную %") << detail
             << (en ? u"%, which is not set" : u"%, которая не задана");
        break;
    case SettingsResult::UnknownFolder:
        line << key << (en ? u" uses {" : u" использует {") << detail
             << (en ? u"}, which names no folder on this system"
                    : u"}, но такой папки в этой системе нет");
        break;
    case SettingsResult::PathTooLong:
        if (!key.empty()) {
            line << key << (en ? u" gives " : u" даёт ");
        }
        line << (en ? u"more than " : u"больше ") << PlayerPathMaxLength
             << (en ? u" characters, more than a path may have"
                    : u" символов, а путь длиннее быть не может");
        break;
    case SettingsResult::NotUtf8:
        line << key
             << (en ? u" is not UTF-8 text, though the file says it is (utf8=1)"
                    : u" не текст в UTF-8, хотя файл говорит, что он в UTF-8 (utf8=1)");
        break;
    case SettingsResult::NotAnsi:
        line << key
             << (en ? u" is not text in the system's code page"
                    : u" не текст в кодовой странице системы");
        break;
    }
    return line.length();
}

std::size_t Utf8OfText(std::u16string_view text, char* out, std::size_t capacity) {
    std::size_t length = 0;
    for (std::size_t i = 0; i < text.size() && capacity > 0; ++i) {
        char32_t c = text[i];
        const bool pair = c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() &&
                          text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000;
        if (pair) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        // The lead byte says how many follow; each that follows carries 6 bits, highest first.
        char bytes[4];
        std::size_t count = 0;
        if (c < 0x80) {
            bytes[0] = static_cast<char>(c);
            count = 1;
        } else if (c < 0x800) {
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
        if (length + count + 1 > capacity) {
            break;
        }
        for (std::size_t b = 0; b < count; ++b) {
            out[length++] = bytes[b];
        }
        i += pair ? 1 : 0;
    }
    if (capacity > 0) {
        out[length] = '\0';
    }
    return length;
}

bool SameAsciiFileName(std::u16string_view name, std::u16string_view ascii) {
    if (name.size() != ascii.size()) {
        return false;
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (UpperAscii(name[i]) != UpperAscii(ascii[i])) {
            return false;
        }
    }
    return true;
}
