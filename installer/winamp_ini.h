// Edits of the player's settings file (winamp.ini) that change only the lines they must.
// Portable: no platform header, no allocation and nothing that needs a C++ runtime, so that the
// installer's ini_helper.dll carries it with no runtime inside (as the plug-in itself does).
//
// The player reads the file with the Windows profile functions, so a key is found as they find
// it: in the first section of that name, on the first line whose text before '=' is the key
// (names compared without regard to ASCII case, spaces and tabs around them ignored). The file
// is bytes in the system's ANSI code page; brackets, '=', keys and line ends are ASCII in every
// such code page, so the edit works on bytes and never decodes the rest.
//
// Every byte outside the edited lines stays as it was: comments, blank lines, spacing, the order
// of lines and sections, CRLF or LF line ends, a last line without a line end. The Windows
// profile functions under Wine rewrite the whole file instead (blank lines dropped, blanks
// around '=' removed, a line end added at the end), which is why the installer does not write
// with them.
#pragma once

#include <cstddef>
#include <string_view>

struct IniEdit {
    std::string_view key;
    std::string_view value;
    bool remove = false; // true: every line of the key in the section goes; `value` is unused
};

// More than the installer ever passes (it sets four keys).
constexpr std::size_t MaxIniEdits = 16;

// Receives the edited file piece by piece, in order.
using IniWriter = void (*)(void* context, std::string_view piece);

// Writes `text` with the edits applied to its first section named `section`:
// - a key with a value: its first line keeps everything up to '=' and the blanks after it, and
//   gets the new value; a key the section lacks is added after the section's last key line (or
//   after its header); a section the file lacks is added at its end;
// - a removed key: every line of the key in that section is left out.
// Added lines end as the file's first line does (CRLF when no line has an end). Returns false,
// writing nothing, when there are more than MaxIniEdits edits, or when the text is UTF-16 (it
// starts with a UTF-16 byte order mark) and so cannot be edited as bytes without corrupting it.
bool EditIniSection(std::string_view text, std::string_view section, const IniEdit* edits,
                    std::size_t count, IniWriter write, void* context);

// Whether two texts are the same bytes: a plain loop, as everything here is, since
// ini_helper.dll has no C runtime for the library's comparisons to call.
bool SameBytes(std::string_view a, std::string_view b);

// The edits as the installer passes them, one per line: "key=value" sets (the value is what
// follows the first '=', exactly), "key" removes; blank lines are skipped. The edits point into
// `lines`. Returns false when there are more than MaxIniEdits.
bool ParseIniEdits(std::string_view lines, IniEdit (&edits)[MaxIniEdits], std::size_t& count);
