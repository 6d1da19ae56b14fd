/*
 * Records what a settings file says under four keys of one section, sets those keys to choose this
 * plug-in, and later puts the recorded lines back. The record has to be taken before the choice is
 * made, and an added section can be dropped only once its keys are gone again. The first entry of
 * the table, the plug-in's name, is also how the code tells whether the choice still stands.
 * Everything works on the file's bytes in memory, edited text going out through the caller's
 * writer, and UTF-16 files are turned down.
 */
#include "settings_choice.h"

#include "profile_text.h"
#include "sentence.h"

#ifndef QUORVANTIS_PLUGIN_FILE_NAME
#error "CMake defines QUORVANTIS_PLUGIN_FILE_NAME, the plug-in's file name in the player's folder"
#endif

// constexpr, so that the table is in the DLL's image: ini_helper.dll runs no initializer.
constexpr ChoiceSetting ChoiceSettings[ChoiceKeyCount] = {
    {"visplugin_name", QUORVANTIS_PLUGIN_FILE_NAME},
    {"visplugin_num", "0"},
    {"visplugin_autoexec", "1"},
    {"disvis", "0"},
};

namespace {

constexpr std::size_t LineEndBytes = 2;    // CRLF, the longest line end
constexpr std::size_t QuotesAndEquals = 3; // a value in quotes after its '='

bool EndsWithLineEnd(std::string_view bytes) {
    return !bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r');
}

} // namespace

bool RecordChoice(std::string_view file, ChoiceRecord& out) {
    const ProfileText text(file);
    if (text.Encoding() == ProfileEncoding::Utf16) {
        return false;
    }
    // `had` and `line` follow the order of the table. The lines are views into `file`, without
    // their line end, so `file` must outlive the record or the lines be copied.
    for (std::size_t i = 0; i < ChoiceKeyCount; ++i) {
        ProfileLine line;
        out.had[i] = text.FindKey(ChoiceSection, ChoiceSettings[i].key, line);
        out.line[i] = out.had[i]
                          ? std::string_view(file.data() + line.begin, line.textEnd - line.begin)
                          : std::string_view();
    }
    // Taken from the file before the edit, since afterwards an added header looks like any other.
    // A file that ends in "x=1" with no line end gives EndingTheLastLine, an empty one
    // AfterLineEnd.
    out.sectionAdded = text.FindSection(ChoiceSection).hasHeader ? SectionAdded::No
                       : file.empty() || EndsWithLineEnd(file)   ? SectionAdded::AfterLineEnd
                                                                 : SectionAdded::EndingTheLastLine;
    return true;
}

// Returns false for UTF-16 alone; a file without the key gives true and an empty name.
bool ChosenPlugin(std::string_view file, std::string_view& name) {
    const ProfileText text(file);
    name = {};
    if (text.Encoding() == ProfileEncoding::Utf16) {
        return false;
    }
    text.GetString(ChoiceSection, ChoiceSettings[0].key, name);
    return true;
}

// False for a UTF-16 file too, so a caller that must tell the two apart has to check the encoding
// itself.
bool HoldsOurChoice(std::string_view file) {
    std::string_view name;
    return ChosenPlugin(file, name) && !name.empty() &&
           ProfileNamesEqual(name, ChoiceSettings[0].value);
}

std::size_t MadeChoiceSizeBound(std::string_view file) {
    // Each key added on a line of its own, the section's header too, after a line end added.
    std::size_t bound = file.size() + ChoiceSection.size() + 2 + 2 * LineEndBytes;
    // Counts every key as new, though a replaced line needs less: visplugin_num with "0" adds 13 +
    // 1 + 3 + 2 = 19 bytes.
    for (const ChoiceSetting& setting : ChoiceSettings) {
        bound += setting.key.size() + setting.value.size() + QuotesAndEquals + LineEndBytes;
    }
    return bound;
}

// An upper bound: it counts every recorded line as added to the file and takes nothing off for the
// lines that are replaced or removed.
std::size_t GivenBackSizeBound(std::string_view file, const ChoiceRecord& record) {
    std::size_t bound = file.size();
    for (std::size_t i = 0; i < ChoiceKeyCount; ++i) {
        bound += record.line[i].size() + LineEndBytes;
    }
    return bound;
}

IniEditResult MakeChoice(std::string_view file, IniWriter write, void* context) {
    IniEdit edits[ChoiceKeyCount];
    for (std::size_t i = 0; i < ChoiceKeyCount; ++i) {
        edits[i] = {ChoiceSettings[i].key, ChoiceSettings[i].value};
    }
    return EditIniSection(file, ChoiceSection, edits, ChoiceKeyCount, write, context);
}

// Undoes the choice only while the file still names this plug-in; if the user has picked another
// since, none of the four keys is touched.
GiveBack GiveBackChoice(std::string_view file, const ChoiceRecord& record, IniWriter write,
                        void* context) {
    // This has to come before HoldsOurChoice, which is false for UTF-16 as well and would have the
    // file reported as ChosenAgain.
    if (ProfileText(file).Encoding() == ProfileEncoding::Utf16) {
        return GiveBack::Utf16;
    }
    if (!HoldsOurChoice(file)) {
        return GiveBack::ChosenAgain;
    }
    IniEdit edits[ChoiceKeyCount];
    for (std::size_t i = 0; i < ChoiceKeyCount; ++i) {
        // A key that was there gets its whole line back as recorded, its spelling and spacing
        // included; one that was not there is removed rather than left empty.
        edits[i] = record.had[i] ? IniEdit{ChoiceSettings[i].key, record.line[i], false, true}
                                 : IniEdit{ChoiceSettings[i].key, {}, true};
    }
    switch (EditIniSection(file, ChoiceSection, edits, ChoiceKeyCount, write, context)) {
    case IniEditResult::Done:
        return GiveBack::Given;
    case IniEditResult::Utf16:
        return GiveBack::Utf16;
    // The keys and their number are fixed by the table, so what can be refused here is a recorded
    // line, and the record is blamed.
    case IniEditResult::TooManyEdits:
    case IniEditResult::BadEdit:
        break;
    }
    return GiveBack::BadRecord;
}

// Returns the new size, or `size` itself where no section was added or the section is not found
// empty, as when other keys have been put in it since.
std::size_t DropAddedSection(char* bytes, std::size_t size, SectionAdded added) {
    std::size_t begin = 0, end = 0;
    if (added == SectionAdded::No ||
        !FindEmptyIniSection({bytes, size}, ChoiceSection, added == SectionAdded::EndingTheLastLine,
                             begin, end)) {
        return size;
    }
    // Forward, one byte at a time: the bytes move towards the start of the same block.
    for (std::size_t from = end, to = begin; from < size; ++from, ++to) {
        bytes[to] = bytes[from];
    }
    // With 100 bytes and the section at 80 to 90, the last 10 bytes move down and 90 is returned;
    // what lies past that is left over and must not be written out.
    return size - (end - begin);
}

namespace {

bool IsPrintableAscii(std::string_view name) {
    for (const char c : name) {
        // Bytes from 0x80 up fail whether char is signed (negative, so below the blank) or
        // unsigned (above the tilde).
        if (c < ' ' || c > '~') {
            return false;
        }
    }
    return true;
}

} // namespace

std::size_t DescribeSettingsBack(SettingsBack what, std::string_view plugin,
                                 std::u16string_view settingsFile, char16_t* text,
                                 std::size_t capacity, Language language) {
    const bool en = language == Language::English;
    Sentence line(text, capacity);
    // This case and the next return early, as the ending that names the settings file would not
    // suit them.
    if (what == SettingsBack::NotChanged) {
        line << (en ? u"Setup did not change Winamp's settings, so there was nothing to put back."
                    : u"Программа установки не меняла настройки Winamp, поэтому возвращать было "
                      u"нечего.");
        return line.length();
    }
    if (what == SettingsBack::FileGone) {
        line << (en ? u"Winamp's settings file " : u"Файла настроек Winamp ") << settingsFile
             << (en ? u" is no longer there, so there was nothing to put back."
                    : u" больше нет, поэтому возвращать было нечего.");
        return line.length();
    }
    if (what == SettingsBack::GivenBack) {
        line << (en ? u"Winamp's settings were put back as they were before the install: "
                    : u"Настройки Winamp возвращены к прежним: ");
        // An empty name means that no plug-in was chosen before the install. A name with other
        // than printable ASCII is described without being shown, since its bytes carry no encoding
        // the line could rely on.
        if (plugin.empty()) {
            line << (en ? u"no visualization plug-in is chosen, as before"
                        : u"плагин визуализации, как и раньше, не выбран");
        } else if (IsPrintableAscii(plugin)) {
            line << (en ? u"its visualization plug-in is " : u"снова выбран плагин визуализации ")
                 << plugin << (en ? u" again" : u"");
        } else {
            line << (en ? u"the visualization plug-in chosen before is chosen again"
                        : u"снова выбран прежний плагин визуализации");
        }
    } else {
        // Any value other than ChosenSince that gets here is worded as a damaged record, so a new
        // SettingsBack value needs a branch of its own.
        line << (en ? u"Winamp's settings were left as they are: "
                    : u"Настройки Winamp оставлены как есть: ")
             << (what == SettingsBack::ChosenSince
                     ? (en ? u"another visualization plug-in has been chosen in Winamp since the "
                             u"install"
                           : u"после установки в Winamp выбрали другой плагин визуализации")
                     : (en ? u"the uninstall entry's record of them is damaged"
                           : u"сведения о них в записи программы удаления повреждены"));
    }
    // Closes the sentence for each outcome that did not return above, so their texts end without a
    // full stop.
    line << (en ? u" (in " : u" (файл ") << settingsFile << u").";
    return line.length();
}
