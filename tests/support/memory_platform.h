// A system around a player held in memory, for the native tests of the code that finds a
// player's settings: its files, environment variables and shell folders, given as tables, and
// Windows-1251 as its ANSI code page. The Win32 platform is tested under Wine.
#pragma once

#include "player_settings.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace memoryplatform {

// What the system around the player has.
struct System {
    std::map<std::u16string, std::string> files; // full path -> bytes
    std::vector<std::u16string> unreadable;      // files there that cannot be read
    std::map<std::u16string, std::u16string> variables;
    std::map<std::int32_t, std::u16string> folders; // CSIDL -> folder
    bool noRoom = false;                            // the system has no memory to give
    std::vector<std::string> rooms;                 // what it gave
};

constexpr std::uint32_t AccessDenied = 5;

// Windows-1251 for the Cyrillic letters and ASCII: the ANSI code page of a Russian Windows, as
// far as these tests need it. Other bytes are none of its text here.
inline PlatformAnswer Decode1251(void*, std::string_view bytes, PlayerText& text) {
    text.Clear();
    for (const char b : bytes) {
        const unsigned char c = static_cast<unsigned char>(b);
        char16_t unit = 0;
        if (c < 0x80) {
            unit = c;
        } else if (c >= 0xC0) {
            unit = static_cast<char16_t>(u'А' + (c - 0xC0));
        } else if (c == 0xA8) {
            unit = u'Ё';
        } else if (c == 0xB8) {
            unit = u'ё';
        } else {
            return PlatformAnswer::None;
        }
        if (!text.Append({&unit, 1})) {
            return PlatformAnswer::TooLong;
        }
    }
    return PlatformAnswer::Done;
}

inline PlatformAnswer Answer(const std::u16string* found, PlayerText& out) {
    out.Clear();
    if (found == nullptr) {
        return PlatformAnswer::None;
    }
    return out.Set(*found) ? PlatformAnswer::Done : PlatformAnswer::TooLong;
}

// Windows matches the names of environment variables without regard to case.
inline std::u16string Upper(std::u16string_view name) {
    std::u16string upper(name);
    for (char16_t& c : upper) {
        c = c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
    }
    return upper;
}

inline PlayerPlatform PlatformOf(System& system) {
    PlayerPlatform platform;
    platform.context = &system;
    platform.environmentVariable = [](void* context, const char16_t* name, PlayerText& value) {
        const auto& variables = static_cast<System*>(context)->variables;
        const auto found = variables.find(Upper(name));
        return Answer(found == variables.end() ? nullptr : &found->second, value);
    };
    platform.shellFolder = [](void* context, std::int32_t csidl, PlayerText& folder) {
        const auto& folders = static_cast<System*>(context)->folders;
        const auto found = folders.find(csidl);
        return Answer(found == folders.end() ? nullptr : &found->second, folder);
    };
    platform.decodeAnsi = Decode1251;
    platform.readFile = [](void* context, const char16_t* path) {
        const System& system = *static_cast<System*>(context);
        FileBytes file;
        for (const std::u16string& p : system.unreadable) {
            if (p == path) {
                file.state = FileState::Unreadable;
                file.error = AccessDenied;
                return file;
            }
        }
        const auto found = system.files.find(path);
        if (found != system.files.end()) {
            file.state = FileState::Read;
            file.bytes = found->second;
        }
        return file;
    };
    platform.room = [](void* context, std::size_t size) -> char* {
        System& system = *static_cast<System*>(context);
        if (system.noRoom) {
            return nullptr;
        }
        return system.rooms.emplace_back(size, '\0').data();
    };
    return platform;
}

inline bool FileThere(void* context, const char16_t* path) {
    return static_cast<System*>(context)->files.count(path) != 0;
}

inline std::string Utf8(std::u16string_view text) {
    std::string out(3 * text.size() + 1, '\0');
    out.resize(Utf8OfText(text, out.data(), out.size()));
    return out;
}

// For messages: gtest prints narrow text.
inline std::string Show(std::u16string_view text) {
    return "\"" + Utf8(text) + "\"";
}

} // namespace memoryplatform
