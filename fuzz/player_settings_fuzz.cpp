// The settings resolver and the player's choice on a paths.ini and a settings file chosen by
// libFuzzer, with a system of the fuzzer's own around them. Checked on every result, whatever
// it is:
// - no text holds a NUL before its end, and each ends with one within MAX_PATH;
// - every path it gives is a full path, or comes with its reason (a relative one with the
//   player's own value; none for the plug-in where a reason says it has no file);
// - each sentence about it fits the buffer it is given, also a small one;
// - nothing is read past the input: every file and every room the resolver gets is a heap
//   block of exactly its size, so that one byte too far is an AddressSanitizer report.
//
// Input: one byte of options, two (little-endian) that give paths.ini's size, paths.ini, then
// the settings file, which every path but paths.ini's reads.
#include "player_settings.h"
#include "plugin_choice.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The options byte.
constexpr unsigned PlayerFolderBits = 0x03; // which of PlayerFolders
constexpr unsigned NoPathsIni = 0x04;
constexpr unsigned NoSettingsFile = 0x08;
constexpr unsigned PathsIniUnreadable = 0x10;
constexpr unsigned SettingsUnreadable = 0x20;
constexpr unsigned NoRoom = 0x40;
constexpr unsigned PluginFilesThere = 0x80;

const std::u16string PlayerFolders[] = {
    u"C:\\Program Files\\Winamp", u"\\\\server\\share\\Winamp", u"C:\\",
    u"C:\\" + std::u16string(250, u'p'), // a long one: little room for what is taken in it
};

// A heap block of exactly `bytes.size()` bytes holding them.
std::unique_ptr<char[]> Exactly(std::string_view bytes) {
    std::unique_ptr<char[]> block(new char[bytes.size()]);
    std::memcpy(block.get(), bytes.data(), bytes.size());
    return block;
}

struct System {
    unsigned options = 0;
    std::u16string pathsIniPath;
    std::string pathsIni, settings;
    std::vector<std::unique_ptr<char[]>> blocks; // every file and room given, until the end
};

PlatformAnswer Give(std::u16string_view text, PlayerText& out) {
    return out.Set(text) ? PlatformAnswer::Done : PlatformAnswer::TooLong;
}

PlatformAnswer Variable(void*, const char16_t* name, PlayerText& value) {
    value.Clear();
    const std::u16string_view n(name);
    if (n == u"QUORVANTIS_SETTINGS") {
        return Give(u"C:\\S\\Общие настройки", value);
    }
    if (n == u"REL") {
        return Give(u"rel\\dir", value);
    }
    if (n == u"LONG") {
        return PlatformAnswer::TooLong;
    }
    return PlatformAnswer::None;
}

PlatformAnswer Folder(void*, std::int32_t csidl, PlayerText& folder) {
    folder.Clear();
    switch (csidl) {
    case 0:
        return Give(u"C:\\Users\\u\\Desktop", folder);
    case 26:
        return Give(u"C:\\Users\\u\\AppData\\Roaming", folder);
    case 5: // as long as a path may be
        return Give(u"C:\\" + std::u16string(PlayerPathMaxLength - 3, u'd'), folder);
    default:
        return PlatformAnswer::None;
    }
}

// Latin-1, but for the bytes 0x80 to 0x9F, which are no text here.
PlatformAnswer Ansi(void*, std::string_view bytes, PlayerText& text) {
    text.Clear();
    for (const char b : bytes) {
        const unsigned char c = static_cast<unsigned char>(b);
        if (c >= 0x80 && c < 0xA0) {
            return PlatformAnswer::None;
        }
        const char16_t unit = c;
        if (!text.Append({&unit, 1})) {
            return PlatformAnswer::TooLong;
        }
    }
    return PlatformAnswer::Done;
}

FileBytes Read(void* context, const char16_t* path) {
    System& system = *static_cast<System*>(context);
    const bool pathsIni = system.pathsIniPath == path;
    FileBytes file;
    if ((system.options & (pathsIni ? NoPathsIni : NoSettingsFile)) != 0) {
        return file;
    }
    if ((system.options & (pathsIni ? PathsIniUnreadable : SettingsUnreadable)) != 0) {
        file.state = FileState::Unreadable;
        file.error = 32;
        return file;
    }
    const std::string& bytes = pathsIni ? system.pathsIni : system.settings;
    system.blocks.push_back(Exactly(bytes));
    file.state = FileState::Read;
    file.bytes = {system.blocks.back().get(), bytes.size()};
    return file;
}

char* Room(void* context, std::size_t size) {
    System& system = *static_cast<System*>(context);
    if ((system.options & NoRoom) != 0) {
        return nullptr;
    }
    system.blocks.emplace_back(new char[size]);
    return system.blocks.back().get();
}

bool Exists(void* context, const char16_t*) {
    return (static_cast<System*>(context)->options & PluginFilesThere) != 0;
}

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "player settings: %s\n", what);
    std::abort();
}

// A text of the settings: NUL-terminated at its length, within MAX_PATH, no NUL before.
void CheckText(const PlayerText& t, const char* what) {
    if (t.length > PlayerPathMaxLength || t.text[t.length] != u'\0') {
        Fail(what);
    }
    for (std::size_t i = 0; i < t.length; ++i) {
        if (t.text[i] == u'\0') {
            Fail(what);
        }
    }
}

// A path: full, or relative with the player's own value.
void CheckPath(const PlayerPath& p, const char* what) {
    CheckText(p.path, what);
    CheckText(p.given, what);
    if (!IsFullPlayerPath(p.path.View())) {
        Fail(what);
    }
    if (p.relative != (p.given.length > 0)) {
        Fail(what);
    }
}

// A sentence of `length` in `text` of `capacity`: cut to fit, NUL-terminated, no NUL before.
void CheckSentence(const char16_t* text, std::size_t length, std::size_t capacity,
                   const char* what) {
    if (capacity == 0) {
        return;
    }
    if (length >= capacity || text[length] != u'\0') {
        Fail(what);
    }
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] == u'\0') {
            Fail(what);
        }
    }
}

void CheckSentences(const PlayerSettings& s, const PlayerChoice* choice) {
    for (const std::size_t capacity : {std::size_t{1}, std::size_t{17}, std::size_t{1200}}) {
        std::vector<char16_t> text(capacity);
        for (const Language language : {Language::English, Language::Russian}) {
            CheckSentence(text.data(), DescribeSettingsResult(s, text.data(), capacity, language),
                          capacity, "the result's sentence");
            CheckSentence(text.data(), DescribeSettingsNote(s, text.data(), capacity, language),
                          capacity, "the note");
            if (choice == nullptr) {
                continue;
            }
            for (const std::uint8_t reason :
                 {std::uint8_t{0}, FirstReason(choice->reasons), choice->reasons}) {
                CheckSentence(text.data(),
                              DescribePlayerChoice(s, *choice, FirstReason(reason), u"vis_q.dll",
                                                   text.data(), capacity, language),
                              capacity, "the choice's sentence");
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) {
        return 0;
    }
    System system;
    system.options = data[0];
    std::size_t pathsIniSize = data[1] | (static_cast<std::size_t>(data[2]) << 8);
    if (pathsIniSize > size - 3) {
        pathsIniSize = size - 3;
    }
    const char* rest = reinterpret_cast<const char*>(data + 3);
    system.pathsIni.assign(rest, pathsIniSize);
    system.settings.assign(rest + pathsIniSize, size - 3 - pathsIniSize);
    const std::u16string& player = PlayerFolders[system.options & PlayerFolderBits];
    system.pathsIniPath = (player.back() == u'\\' ? player : player + u"\\") + u"paths.ini";

    PlayerPlatform platform;
    platform.context = &system;
    platform.environmentVariable = Variable;
    platform.shellFolder = Folder;
    platform.decodeAnsi = Ansi;
    platform.readFile = Read;
    platform.room = Room;
    const std::unique_ptr<PlayerSettings> settings(new PlayerSettings);
    PlayerSettings& s = *settings;
    const SettingsResult result = ResolvePlayerSettings(player, platform, s);
    if (result != s.result) {
        Fail("the result returned is not the one kept");
    }
    CheckText(s.resultFile, "the result's file");
    CheckText(s.resultDetail, "the result's detail");
    CheckText(s.playerFolder, "the player's folder");
    if (result != SettingsResult::Ok) {
        CheckSentences(s, nullptr);
        return 0;
    }
    if (!IsFullPlayerPath(s.playerFolder.View())) {
        Fail("the player's folder");
    }
    CheckPath(s.settingsFolder, "the settings folder");
    CheckPath(s.winampIni, "the settings file");
    CheckPath(s.visFolder, "the vis folder");
    CheckText(s.visDir.value, "VISDir");
    CheckText(s.visPluginName.value, "visplugin_name");
    if (s.resultFile.View() != s.winampIni.path.View()) {
        Fail("the result's file is not the settings file");
    }
    if (s.winampIni.relative && !s.settingsFolder.relative) {
        Fail("a relative settings file in a full settings folder");
    }

    PlayerChoice choice;
    ChoosePlayerPlugin(s, Exists, &system, choice);
    const bool noFile =
        (choice.reasons & (StartsNothing::NoPluginChosen | StartsNothing::PluginPathTooLong)) != 0;
    if (noFile) {
        if (choice.file.path.length != 0 || choice.file.relative) {
            Fail("a plug-in's file where a reason says there is none");
        }
    } else {
        CheckPath(choice.file, "the plug-in's file");
        if (((choice.reasons & StartsNothing::PluginFileMissing) != 0) ==
            Exists(&system, nullptr)) {
            Fail("the plug-in's file there and missing");
        }
    }
    if (choice.module != s.visPluginNum.value ||
        ((choice.reasons & StartsNothing::AutoexecOff) != 0) != (s.visPluginAutoexec.value == 0)) {
        Fail("the choice is not the settings'");
    }
    CheckSentences(s, &choice);
    return 0;
}
