/*
 * Checks that the player's folder, settings folder, settings file and vis folder hold no forbidden
 * character and no device name, and then that each file meant for the vis folder still has a path
 * the player can load. The check stops at the first problem and records it; a second call turns
 * that record into one English or Russian line, so the settings and file names it views must still
 * be alive then. The last part builds and recognises temporary file names from the same constants,
 * so that what one function writes the other accepts.
 */
#include "install_paths.h"

#include "install_folder.h"

// Plain loops over indices: ini_helper.dll has no C runtime for the library's searches.

namespace {

constexpr std::u16string_view PathsIniName = u"paths.ini";
constexpr std::u16string_view DefaultSettingsFileName = u"Winamp.ini";

// The names Windows keeps for devices in every folder.
constexpr std::u16string_view DeviceNames[] = {
    u"CON",  u"PRN",       u"AUX",       u"NUL",       u"CONIN$",    u"CONOUT$", u"COM0",
    u"COM1", u"COM2",      u"COM3",      u"COM4",      u"COM5",      u"COM6",    u"COM7",
    u"COM8", u"COM9",      u"COM\u00B9", u"COM\u00B2", u"COM\u00B3", u"LPT0",    u"LPT1",
    u"LPT2", u"LPT3",      u"LPT4",      u"LPT5",      u"LPT6",      u"LPT7",    u"LPT8",
    u"LPT9", u"LPT\u00B9", u"LPT\u00B2", u"LPT\u00B3",
};

bool IsSeparator(char16_t c) {
    return c == u'\\' || c == u'/';
}

// Whether a component names a device: its name before any extension (or stream), blanks after
// it dropped, is one of DeviceNames in any case.
bool NamesDevice(std::u16string_view component) {
    // The name ends at the first dot or colon: "nul.tar.gz" and "nul:x" both leave "nul".
    std::size_t end = 0;
    while (end < component.size() && component[end] != u'.' && component[end] != u':') {
        ++end;
    }
    // Blanks are dropped after the cut, since they may stand before the extension: "con .txt" is
    // cut to "con " and then to "con".
    while (end > 0 && component[end - 1] == u' ') {
        --end;
    }
    const std::u16string_view base(component.data(), end);
    // The whole base has to match, so "console" and "com10" pass as ordinary names.
    for (const std::u16string_view device : DeviceNames) {
        if (SameAsciiFileName(base, device)) {
            return true;
        }
    }
    return false;
}

struct Checked {
    PathRole role;
    const PlayerText* path;
};

// Tests one path and fills `out` as it goes. The role is set even on success, so it names the path
// checked last; a path with both problems is reported for its character, which is tested first.
bool CheckPath(PathRole role, std::u16string_view path, PathCheck& out) {
    out.role = role;
    if (const char16_t c = ForbiddenCharacterIn(path); c != 0) {
        out.problem = PathProblem::ForbiddenCharacter;
        out.character = c;
        return false;
    }
    out.device = DeviceNameIn(path);
    if (!out.device.empty()) {
        out.problem = PathProblem::Device;
        return false;
    }
    return true;
}

// Whether `path` is `folder`\`name`.
bool IsIn(std::u16string_view path, std::u16string_view folder, std::u16string_view name) {
    // A join that fails counts as no match.
    PlayerText joined;
    return FullPlayerPath(folder, name, joined) == PathResult::Done &&
           SameAsciiFileName(joined.View(), path);
}

// "<file>: <key> gives <path>", or "<what> <path>" for a path no value gave.
void Source(Sentence& line, const PlayerSettings& s, PathRole role, bool en) {
    PlayerText pathsIni;
    FullPlayerPath(s.playerFolder.View(), PathsIniName, pathsIni);
    switch (role) {
    case PathRole::PlayerFolder:
        line << (en ? u"The player's folder " : u"Папка проигрывателя ") << s.playerFolder.View();
        return;
    case PathRole::SettingsFolder:
        line << pathsIni.View() << (en ? u": inidir gives " : u": inidir даёт ")
             << s.settingsFolder.path.View();
        return;
    case PathRole::SettingsFile:
        // The path alone decides: Winamp.ini in the settings folder gets the general wording even
        // where inifile spells it out, and any other path is put down to inifile.
        if (IsIn(s.winampIni.path.View(), s.settingsFolder.path.View(), DefaultSettingsFileName)) {
            line << (en ? u"The settings file " : u"Файл настроек ") << s.winampIni.path.View();
        } else {
            line << pathsIni.View() << (en ? u": inifile gives " : u": inifile даёт ")
                 << s.winampIni.path.View();
        }
        return;
    case PathRole::VisFolder:
        // An empty VISDir counts as none, so the line does not send the user to a value that gave
        // nothing.
        if (s.visDir.present && s.visDir.value.length > 0) {
            line << s.winampIni.path.View() << (en ? u": VISDir gives " : u": VISDir даёт ")
                 << s.visFolder.path.View();
        } else {
            line << (en ? u"The vis folder " : u"Папка плагинов визуализации ")
                 << s.visFolder.path.View();
        }
        return;
    }
}

} // namespace

// Walks the path component by component, either slash ending one. In C:\Plugins\nul.txt it passes
// over the drive and "Plugins" and returns "nul.txt" as a view into `path`.
std::u16string_view DeviceNameIn(std::u16string_view path) {
    std::size_t i = 0;
    while (i < path.size()) {
        while (i < path.size() && IsSeparator(path[i])) {
            ++i;
        }
        const std::size_t start = i;
        while (i < path.size() && !IsSeparator(path[i])) {
            ++i;
        }
        const std::u16string_view component(path.data() + start, i - start);
        // A drive ("C:") is no device, whatever follows its colon.
        const bool drive = start == 0 && component.size() == 2 && component[1] == u':';
        // A path that ends in a separator leaves an empty component on the last round.
        if (!component.empty() && !drive && NamesDevice(component)) {
            return component;
        }
    }
    return {};
}

bool CheckInstallPaths(const PlayerSettings& s, const std::u16string_view* files, std::size_t count,
                       PathCheck& out) {
    // Every field is reset, so that a reused `out` keeps nothing of an earlier check.
    out.problem = PathProblem::None;
    out.character = 0;
    out.device = {};
    out.file = {};
    out.length = 0;
    // The order decides which value is blamed: a vis folder inside the player's folder shares that
    // folder's problems, so the player's folder is looked at first.
    const Checked paths[] = {
        {PathRole::PlayerFolder, &s.playerFolder},
        {PathRole::SettingsFolder, &s.settingsFolder.path},
        {PathRole::SettingsFile, &s.winampIni.path},
        {PathRole::VisFolder, &s.visFolder.path},
    };
    for (const Checked& checked : paths) {
        if (!CheckPath(checked.role, checked.path->View(), out)) {
            return false;
        }
    }
    // Joined only once the vis folder itself has passed. The names in `files` are tested for the
    // length of their path, not for characters or devices.
    for (std::size_t i = 0; i < count; ++i) {
        PlayerText joined;
        if (FullPlayerPath(s.visFolder.path.View(), files[i], joined) != PathResult::Done) {
            out.problem = PathProblem::TooLong;
            out.role = PathRole::VisFolder;
            out.file = files[i];
            // Folder, one separator and name: 250 and 20 characters make 271.
            out.length = s.visFolder.path.length + 1 + files[i].size();
            return false;
        }
    }
    return true;
}

std::size_t DescribePathCheck(const PlayerSettings& s, const PathCheck& check, char16_t* text,
                              std::size_t capacity, Language language) {
    const bool en = language == Language::English;
    Sentence line(text, capacity);
    // The source opens the sentence and the cases below complete it, so each ending has to read on
    // from whatever Source wrote for that role.
    Source(line, s, check.role, en);
    switch (check.problem) {
    // After a check that passed, the role is still VisFolder, so this line speaks of the vis
    // folder.
    case PathProblem::None:
        line << (en ? u": a path Setup can use" : u": этот путь подходит");
        break;
    case PathProblem::ForbiddenCharacter:
        line << (en ? u", which holds the character " : u", а в нём есть символ ");
        NameCharacter(check.character, line);
        line << (en ? u" that Windows forbids in names: Setup writes nothing there; correct the "
                      u"value and run Setup again."
                    : u", который Windows не допускает в именах: программа установки туда ничего "
                      u"не пишет; исправьте значение и запустите её снова.");
        break;
    case PathProblem::Device:
        line << (en ? u", where " : u", а ") << check.device
             << (en ? u" is the name of a device, not of a file or folder: Setup writes nothing "
                      u"there; correct the value and run Setup again."
                    : u" — имя устройства, а не файла или папки: программа установки туда ничего "
                      u"не пишет; исправьте значение и запустите её снова.");
        break;
    // CheckInstallPaths sets this problem together with the role VisFolder, which is why the
    // advice can name VISDir.
    case PathProblem::TooLong:
        line << (en ? u", where " : u", а путь к ") << check.file
             << (en ? u" would have a path of " : u" в ней занял бы ")
             << static_cast<std::int64_t>(check.length)
             << (en ? u" characters, more than the " : u" символов, больше ")
             << static_cast<std::int64_t>(PlayerPathMaxLength)
             << (en ? u" Winamp can load: Setup did not install there; give VISDir a shorter "
                      u"folder and run Setup again."
                    : u", которые Winamp может загрузить: программа установки туда не "
                      u"устанавливает; задайте в VISDir папку покороче и запустите её снова.");
        break;
    }
    return line.length();
}

namespace {

constexpr std::u16string_view TemporaryMark = u".quorvantis-";
constexpr std::u16string_view TemporaryEnd = u".new";
constexpr std::size_t TemporaryDigits = 8;
// 12 + 8 + 4 = 24. Callers size their buffers by TemporaryNameExtra, so a longer mark without a
// larger constant would make TemporaryNameFor write past the end.
static_assert(TemporaryMark.size() + TemporaryDigits + TemporaryEnd.size() == TemporaryNameExtra);

bool IsLowerHexDigit(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
}

} // namespace

void TemporaryNameFor(std::u16string_view name, std::uint32_t number, char16_t* out) {
    constexpr char16_t Hex[] = u"0123456789abcdef";
    for (const char16_t c : name) {
        *out++ = c;
    }
    for (const char16_t c : TemporaryMark) {
        *out++ = c;
    }
    // Highest digit first: the shift runs from 28 down to 0, and leading zeros stay, so 0x1a2b
    // becomes "00001a2b" and the length never depends on the number.
    for (std::size_t d = 0; d < TemporaryDigits; ++d) {
        *out++ = Hex[(number >> (4 * (TemporaryDigits - 1 - d))) & 0xFu];
    }
    for (const char16_t c : TemporaryEnd) {
        *out++ = c;
    }
    *out = u'\0';
}

bool IsTemporaryNameFor(std::u16string_view name, std::u16string_view candidate) {
    // The length is compared first, since the views after it are cut at fixed places and would
    // otherwise reach outside `candidate`. For "a.dll" it must be 5 + 24 = 29 characters.
    if (candidate.size() != name.size() + TemporaryNameExtra ||
        !SameAsciiFileName({candidate.data(), name.size()}, name) ||
        !SameAsciiFileName({candidate.data() + name.size(), TemporaryMark.size()}, TemporaryMark) ||
        !SameAsciiFileName(
            {candidate.data() + candidate.size() - TemporaryEnd.size(), TemporaryEnd.size()},
            TemporaryEnd)) {
        return false;
    }
    // For "a.dll" the digits stand at indices 17 to 24, after the name's 5 characters and the
    // mark's 12.
    for (std::size_t d = 0; d < TemporaryDigits; ++d) {
        const char16_t c = candidate[name.size() + TemporaryMark.size() + d];
        // Capitals are accepted though TemporaryNameFor writes lowercase, as the case of the whole
        // name is left aside.
        if (!IsLowerHexDigit(c) && !(c >= u'A' && c <= u'F')) {
            return false;
        }
    }
    return true;
}
