// The installer's and the uninstaller's own options on their command line, read from the whole
// line (GetCommandLineW), not from what NSIS leaves of it. Portable, and free of any runtime as
// the settings code is (ini_helper.dll carries it).
//
// NSIS takes /D= only as it parses its line: the program (quoted or up to a blank), then
// options, each up to a blank or, after a quote, up to the next quote; the option " /D=" (a
// blank, then /D= in capitals, unquoted) ends the parse, and all that follows it is the folder,
// blanks included. It then keeps the folder only where it is a full path that is no root; else
// it drops it and, $INSTDIR left empty, the installer would go on to the player it finds
// itself. So every /D= is read here, in any form, and a form NSIS does not take is refused with
// a line that names what was given and how to write it.
#pragma once

#include "language.h"
#include "player_settings.h"
#include "sentence.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

enum class FolderForm : std::uint8_t {
    NotGiven,           // no /D= in any form
    Taken,              // /D=C:\Path\To\Winamp: `folder` holds it in its plain form
    Quoted,             // "/D=C:\a b" or /D="C:\a b"
    Lowercase,          // /d=...: NSIS looks for /D= only
    Relative,           // /D=Winamp: no full path
    ForwardSlashes,     // /D=C:/Winamp
    NotLast,            // /D=C:\Winamp /S: the options after it became part of the folder
    DriveRoot,          // /D=C:\ or /D=\\server\share
    ForbiddenCharacter, // a character Windows forbids in names: `character`
    TooLong,            // longer than PlayerPathMaxLength
    NoPlayer,           // (set by the caller) silently, a folder without Winamp.exe
};

struct FolderOption {
    FolderForm form;
    std::u16string_view given; // what followed /D= (or the quoted option whole): a view of the line
    PlayerText folder;         // Taken: the folder in its plain form
    char16_t character;        // ForbiddenCharacter
};

// The /D= of the installer's command line `commandLine`.
void FindFolderOption(std::u16string_view commandLine, FolderOption& out);

// One line on a /D= that was not taken: what was given, why, and how to write it; for
// NoPlayer, that the folder has no Winamp.exe. Written NUL-terminated into `text`, cut to
// `capacity` - 1 characters; returns its length (0 for NotGiven and Taken).
std::size_t DescribeFolderOption(const FolderOption& option, char16_t* text, std::size_t capacity,
                                 Language language);

// The uninstall entry an uninstaller's command line names with /ENTRY=NAME (its key's name
// under Uninstall, as the entry's UninstallString passes it); empty where it names none.
std::u16string_view EntryOption(std::u16string_view commandLine);

// Whether the installer's command line holds `option` (upper-case ASCII, such as /NOBANDVIEW),
// written in any case, quoted or not, among the options before a /D= (which takes the rest of
// the line as its folder).
bool HasOption(std::u16string_view commandLine, std::u16string_view option);

// The character in `path` that Windows forbids in the names of files and folders: '"', '<',
// '>', '|', '*', '?', a control character, or ':' anywhere but after a drive's letter; 0 where
// there is none. '/' and '\' separate names.
char16_t ForbiddenCharacterIn(std::u16string_view path);

// How a line names a character: 'x', or U+0009 for a control character.
void NameCharacter(char16_t c, Sentence& line);
