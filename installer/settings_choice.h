// The choice the installer makes in the player's settings file and the one its uninstaller
// gives back. Portable, and free of any runtime as winamp_ini is.
//
// Four keys of [Winamp] are one choice, the one Winamp's Preferences make on their
// Visualization page: visplugin_name (the plug-in's file), visplugin_num (its module),
// visplugin_autoexec ("Autoexecute visualization plug-in on play") and disvis ("Disable builtin
// visualization when visualization plug-in active"). The installer records the four lines as
// they stood, then sets all four. The uninstaller gives all four back, byte for byte, while
// visplugin_name still names this plug-in; once it names another, the user has chosen again
// since, and all four stay as they are: a choice given back by halves would keep the other
// plug-in from starting on play.
#pragma once

#include "language.h"
#include "winamp_ini.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// The section of the settings file the choice is in.
constexpr std::string_view ChoiceSection = "Winamp";

constexpr std::size_t ChoiceKeyCount = 4;

struct ChoiceSetting {
    std::string_view key;
    std::string_view value;
};

// What the installer sets, visplugin_name first: this plug-in's file (vis_quorvantis2.dll), its
// module 0, autoexec on, the built-in visualization not disabled.
extern const ChoiceSetting ChoiceSettings[ChoiceKeyCount];

// Whether the installer added [Winamp] to the file, and whether it had to end the file's last
// line to do so. Stable codes: the uninstall entry keeps them.
enum class SectionAdded : std::uint8_t {
    No = 0,
    AfterLineEnd = 1,
    EndingTheLastLine = 2,
};

// What the file held of the choice before the installer set it.
struct ChoiceRecord {
    bool had[ChoiceKeyCount];              // the key had a line in the section
    std::string_view line[ChoiceKeyCount]; // its first line as it stood, without its line end
    SectionAdded sectionAdded;
};

// The four lines of `file` as they stand, as a record (the views point into `file`); false for
// a UTF-16 file, which cannot be edited.
bool RecordChoice(std::string_view file, ChoiceRecord& out);

// Whether visplugin_name in the file, as the player reads it, names this plug-in (the case of
// its letters aside, as Windows names files).
bool HoldsOurChoice(std::string_view file);

// The most bytes the file has with the choice made, or given back from `record`: for the room
// to write it into at once.
std::size_t MadeChoiceSizeBound(std::string_view file);
std::size_t GivenBackSizeBound(std::string_view file, const ChoiceRecord& record);

// The file with this plug-in chosen, through `write`.
IniEditResult MakeChoice(std::string_view file, IniWriter write, void* context);

enum class GiveBack : std::uint8_t {
    Given,       // the four lines as the record has them, through `write`
    ChosenAgain, // visplugin_name names another plug-in (or none): nothing written
    Utf16,       // a UTF-16 file: nothing written
    BadRecord,   // a recorded line that is no line the file could hold: nothing written
};

// The file with the record's four lines back in place of the installer's (a line that was
// missing goes again), through `write`. A section the installer added is still there, empty:
// DropAddedSection takes it out of the result.
GiveBack GiveBackChoice(std::string_view file, const ChoiceRecord& record, IniWriter write,
                        void* context);

// Takes an empty [Winamp] that the installer added out of the `size` bytes at `bytes` (a file
// GiveBackChoice wrote), in place; returns the bytes left. A section with keys in it by now
// stays.
std::size_t DropAddedSection(char* bytes, std::size_t size, SectionAdded added);

// The plug-in the file chooses, as the player reads visplugin_name ("" where it chooses none);
// false for a UTF-16 file.
bool ChosenPlugin(std::string_view file, std::string_view& name);

// What an uninstall did with the player's settings, for the line its last page shows.
enum class SettingsBack : std::uint8_t {
    GivenBack,   // the four lines back as they were: `plugin` is chosen again ("" for none)
    ChosenSince, // another plug-in was chosen in the player since: all four stay
    NotChanged,  // the install did not change them (its settings step was unticked, or failed)
    FileGone,    // the settings file the install changed is no longer there
    BadRecord,   // the entry's record holds no line the file could: all four stay
};

// One line on it, naming the settings file (`settingsFile`, "" for NotChanged) and, for
// GivenBack, the plug-in chosen again where its name is ASCII. Written NUL-terminated into
// `text`, cut to `capacity` - 1 characters; returns its length.
std::size_t DescribeSettingsBack(SettingsBack what, std::string_view plugin,
                                 std::u16string_view settingsFile, char16_t* text,
                                 std::size_t capacity, Language language);
