// Edits of the player's settings file (winamp.ini) that change only the lines they must.
// Portable: no platform header, no allocation and nothing that needs a C++ runtime, so that the
// installer's ini_helper.dll carries it with no runtime inside (as the plug-in itself does).
//
// The player reads the file with the Windows profile functions, so the editor finds sections,
// keys and line ends through the same reader of profile text (settings/profile_text.h) that
// follows their rules: the first section of the name, the first key line of the name in it
// (also one without '='), names without regard to ASCII case, lines ending at CR, LF or CRLF.
// What it sets is what the player then reads. The file is bytes (ANSI, or UTF-8 with utf8=1);
// brackets, '=', keys and line ends are ASCII in all of them, so the edit never decodes the rest.
//
// Every byte outside the edited lines stays as it was: comments, blank lines, spacing, the order
// of lines and sections, CRLF, LF or CR line ends, a byte order mark, a last line without a line
// end. The Windows profile functions under Wine rewrite the whole file instead (blank lines
// dropped, blanks around '=' removed, a line end added at the end), which is why the installer
// does not write with them.
#pragma once

#include <cstddef>
#include <string_view>

struct IniEdit {
    std::string_view key;
    std::string_view value;
    bool remove = false; // true: every line of the key in the section goes; `value` is unused
    // true: `value` is a whole line as it once stood in the file (its key, '=', blanks, quotes,
    // any bytes), without its line end; it takes the place of the key's first line as it is.
    bool line = false;
};

// More than the installer ever makes (it sets four keys).
constexpr std::size_t MaxIniEdits = 16;

// Receives the edited file piece by piece, in order.
using IniWriter = void (*)(void* context, std::string_view piece);

enum class IniEditResult {
    Done,
    TooManyEdits, // more than MaxIniEdits
    Utf16,        // the file starts with a UTF-16 byte order mark: bytes cannot be edited in it
    BadEdit,      // a section, key or value the player would not read back as given (see below)
};

// Writes `text` with the edits applied to its first section named `section`:
// - a key with a value: its first line keeps everything up to the value (the key as written,
//   '=' and the blanks after it) and after it, and gets the new value; a first line without
//   '=' gets '=' and the value after its key. A key the section lacks is added after the
//   section's last line with a value (or after its header); a section the file lacks is added
//   at its end;
// - a key with a whole line (`line`): that line, byte for byte, in place of the key's first
//   line, or added as a missing key is;
// - a removed key: every line of the key in that section is left out.
// A value that the profile functions would read otherwise (blanks around it, or quotes around
// it, which they strip) is written inside double quotes, so that it reads back as given.
// Added lines end as the file's first line does (CRLF when no line has an end). Writes nothing
// unless the result is Done. BadEdit: a section or key that is empty, holds CR, LF or NUL, or
// (a key) starts with '[' or holds '='; a value that holds CR, LF or NUL; a whole line that holds
// CR or LF, or is blank.
IniEditResult EditIniSection(std::string_view text, std::string_view section, const IniEdit* edits,
                             std::size_t count, IniWriter write, void* context);

// Where `text` holds its first section named `section` with a header and no key line, as the
// installer leaves a section it added once the uninstaller has taken its keys out: [begin, end)
// is the header and the blank lines under it. With `noEndBefore`, a section that runs to the
// file's end also takes the line end before its header, which the line before had not had
// until the section was added after it. False where there is no such section (also when it
// holds keys by now, or the file is UTF-16).
bool FindEmptyIniSection(std::string_view text, std::string_view section, bool noEndBefore,
                         std::size_t& begin, std::size_t& end);

// Whether two texts are the same bytes: a plain loop, as everything here is, since
// ini_helper.dll has no C runtime for the library's comparisons to call.
bool SameBytes(std::string_view a, std::string_view b);
