// Which plug-in a Winamp player starts on play, and each reason it starts none, from its
// settings as ResolvePlayerSettings finds them: what vishost --player plays and what bandview's
// diagnosis checks, with the sentences both of them say. Portable, and free of any runtime as
// the rest of settings/ is.
//
// Winamp 5.x starts a vis plug-in on play where visplugin_autoexec is on (one byte: 256 is off),
// and then module visplugin_num (one byte too) of the file PathCombine(VISDir, visplugin_name),
// which it builds in a MAX_PATH buffer: a longer path cannot load.
#pragma once

#include "player_settings.h"

#include <cstddef>
#include <cstdint>

// Where a user chooses the plug-in and ticks its options: the player's Preferences page, in the
// words its menus use (English in every language of this program).
constexpr char16_t PreferencesVisualizationPage[] =
    u"Options > Preferences > Plug-ins > Visualization";

// The reasons the player starts nothing on play, one bit each, in the order they are told.
namespace StartsNothing {
constexpr std::uint8_t AutoexecOff = 1 << 0;    // visplugin_autoexec is 0 as the player keeps it
constexpr std::uint8_t NoPluginChosen = 1 << 1; // visplugin_name is missing or empty
// VISDir and visplugin_name make more than PlayerPathMaxLength characters.
constexpr std::uint8_t PluginPathTooLong = 1 << 2;
constexpr std::uint8_t PluginFileMissing = 1 << 3; // no file at that path
} // namespace StartsNothing

struct PlayerChoice {
    PlayerPath file;      // the plug-in's file, where visplugin_name names one that fits a path
    std::uint8_t module;  // visplugin_num as the player keeps it
    std::uint8_t reasons; // StartsNothing bits; none: module `module` of `file` starts
};

// The choice of the player whose settings are `settings` (their result Ok). `exists` is asked
// whether the file is there, by its full path.
void ChoosePlayerPlugin(const PlayerSettings& settings, FileExists exists, void* context,
                        PlayerChoice& out);

// The first of `reasons` in their order (0 for none).
std::uint8_t FirstReason(std::uint8_t reasons);

// One sentence on `reason` (one of the bits), with the setting, its file and what to do: set
// `suggested` (a plug-in's file name, or empty) to name the plug-in to choose. Where the settings
// file is not there yet, autoexec off and no plug-in chosen are one sentence: that the file is
// missing, and what makes it. For 0, the words
// that say what chose the plug-in that starts, "visplugin_name and visplugin_num in ... choose
// it; choose another under ...", for a line about that plug-in to end with. Written
// NUL-terminated into `text`, cut to `capacity` - 1 characters; returns its length.
std::size_t DescribePlayerChoice(const PlayerSettings& settings, const PlayerChoice& choice,
                                 std::uint8_t reason, std::u16string_view suggested, char16_t* text,
                                 std::size_t capacity, Language language);
