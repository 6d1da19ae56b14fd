/*
 * Reads the options of a command line and explains, in English or Russian, why a folder given with
 * /D= was not taken. FindFolderOption, EntryOption and HasOption share one walker, WalkOptions,
 * and differ in the visitor they hand it. FindFolderOption sorts the first folder option it meets
 * into a FolderForm, and DescribeFolderOption later turns that form into a sentence with a
 * corrected option or an example.
 */
#include "install_folder.h"

// Plain loops over indices: ini_helper.dll has no C runtime for the library's searches.

namespace {

constexpr std::u16string_view EntryPrefix = u"/ENTRY=";
// The folder an example names, where the user gave none that could be shown as one.
constexpr std::u16string_view ExampleFolder = u"C:\\Program Files\\Winamp";

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

bool StartsWith(std::u16string_view s, std::u16string_view prefix) {
    if (s.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (s[i] != prefix[i]) {
            return false;
        }
    }
    return true;
}

// `capitals` is set only where the result is true: "/d=C:\X" gives true with `capitals` false, and
// "/S" leaves it alone.
bool IsFolderOption(std::u16string_view s, bool& capitals) {
    if (s.size() < 3 || s[0] != u'/' || (s[1] != u'D' && s[1] != u'd') || s[2] != u'=') {
        return false;
    }
    capitals = s[1] == u'D';
    return true;
}

std::u16string_view From(std::u16string_view s, std::size_t i) {
    // A start at or past the end gives an empty view, so callers can skip a prefix without
    // checking that anything follows it.
    return i < s.size() ? std::u16string_view(s.data() + i, s.size() - i) : std::u16string_view();
}

// The options after the program, as NSIS walks them: each starts at `i` (blanks skipped); a
// quoted one runs to its closing quote, any other to the next blank.
template <class Visit> void WalkOptions(std::u16string_view line, Visit visit) {
    std::size_t i = 0;
    if (!line.empty() && line[0] == u'"') {
        for (i = 1; i < line.size() && line[i] != u'"'; ++i) {
        }
        // Steps over the closing quote. If there was none, `i` ends one past the size, and the
        // loop below does not start.
        ++i;
    } else {
        while (i < line.size() && !IsBlank(line[i])) {
            ++i;
        }
    }
    while (i < line.size()) {
        while (i < line.size() && IsBlank(line[i])) {
            ++i;
        }
        if (i >= line.size()) {
            return;
        }
        const bool quoted = line[i] == u'"';
        // A quoted option is handed over without its quotes: in `setup.exe /S "/D=C:\a b"` the
        // visitor gets `/S`, then `/D=C:\a b` with `quoted` true. The visitor returns false to end
        // the walk.
        const std::size_t start = quoted ? i + 1 : i;
        std::size_t end = start;
        while (end < line.size() && (quoted ? line[end] != u'"' : !IsBlank(line[end]))) {
            ++end;
        }
        if (!visit(line, start, end, quoted)) {
            return;
        }
        i = end < line.size() ? end + 1 : end;
    }
}

void Classify(std::u16string_view given, FolderOption& out) {
    // The order of the tests decides which reason the user reads. A quote is also a forbidden
    // character, so it is tested first to be reported as quoting; slashes come before the test for
    // a full path.
    if (!given.empty() && given[0] == u'"') {
        out.form = FolderForm::Quoted;
        return;
    }
    for (std::size_t i = 0; i < given.size(); ++i) {
        if (given[i] == u'/') {
            // The first slash decides. In `C:\Winamp /S` it follows a blank, so it looks like
            // another option; in `C:/Winamp` it is a separator.
            out.form =
                i > 0 && IsBlank(given[i - 1]) ? FolderForm::NotLast : FolderForm::ForwardSlashes;
            return;
        }
    }
    if (const char16_t c = ForbiddenCharacterIn(given); c != 0) {
        out.form = FolderForm::ForbiddenCharacter;
        out.character = c;
        return;
    }
    if (!IsFullPlayerPath(given)) {
        out.form = FolderForm::Relative;
        return;
    }
    // The text is already known to be a full path, so the base it could be relative to is left
    // empty.
    if (FullPlayerPath(u"", given, out.folder) != PathResult::Done) {
        out.form = FolderForm::TooLong;
        return;
    }
    // A root is all the plain form has besides its separators: "C:\", "\\server\share".
    PlayerText parent;
    if (!ParentOfPlayerPath(out.folder.View(), parent)) {
        // The root was already stored by FullPlayerPath, so it is cleared, and a refused folder
        // does not stay behind as a result.
        out.folder.Clear();
        out.form = FolderForm::DriveRoot;
        return;
    }
    out.form = FolderForm::Taken;
}

// The given text as the user may write it: without the quotes around it, '/' made '\'.
void Corrected(std::u16string_view given, PlayerText& out) {
    out.Clear();
    for (std::size_t i = 0; i < given.size(); ++i) {
        const char16_t c = given[i] == u'/' ? u'\\' : given[i];
        // Quotes are dropped wherever they stand, as no Windows name can hold one: `"C:/My
        // Player"` becomes `C:\My Player`.
        if (c != u'"') {
            out.Append({&c, 1});
        }
    }
}

} // namespace

void NameCharacter(char16_t c, Sentence& line) {
    if (c >= 0x20) {
        line << u"'" << std::u16string_view(&c, 1) << u"'";
        return;
    }
    constexpr char16_t Hex[] = u"0123456789ABCDEF";
    // A control character would not be readable, so its code is shown: a tab gives U+0009. Below
    // 0x20 two hex digits are enough after the fixed zeros. The array has no NUL, hence the
    // explicit length of 6.
    const char16_t code[] = {u'U', u'+', u'0', u'0', Hex[c >> 4], Hex[c & 0xF]};
    line << std::u16string_view(code, 6);
}

char16_t ForbiddenCharacterIn(std::u16string_view path) {
    // A colon is accepted only as the second character, after a drive letter: `C:\a:b` gives the
    // colon at index 4.
    const bool drive = path.size() >= 2 && path[1] == u':';
    for (std::size_t i = 0; i < path.size(); ++i) {
        const char16_t c = path[i];
        if (c < 0x20 || c == u'"' || c == u'<' || c == u'>' || c == u'|' || c == u'*' ||
            c == u'?' || (c == u':' && !(drive && i == 1))) {
            return c;
        }
    }
    return 0;
}

void FindFolderOption(std::u16string_view line, FolderOption& out) {
    // Everything is reset first, so an object used before carries nothing over when the line has
    // no folder option.
    out.form = FolderForm::NotGiven;
    out.given = {};
    out.folder.Clear();
    out.character = 0;
    WalkOptions(line,
                [&out](std::u16string_view text, std::size_t start, std::size_t end, bool quoted) {
                    bool capitals = false;
                    if (!IsFolderOption(From(text, start), capitals)) {
                        return true;
                    }
                    if (quoted) {
                        out.form = FolderForm::Quoted;
                        // Here the option is kept with its `/D=`, unlike the unquoted case.
                        // DescribeFolderOption tells the two apart by that leading slash.
                        out.given = {text.data() + start, end - start};
                        return false;
                    }
                    // Unquoted, NSIS takes all that follows, blanks and options included.
                    out.given = From(text, start + 3);
                    // The folder is not classified here, so a lower-case option is reported for
                    // its letter alone, even if its folder has other faults.
                    if (!capitals) {
                        out.form = FolderForm::Lowercase;
                        return false;
                    }
                    Classify(out.given, out);
                    return false;
                });
}

std::size_t DescribeFolderOption(const FolderOption& o, char16_t* text, std::size_t capacity,
                                 Language language) {
    const bool en = language == Language::English;
    Sentence line(text, capacity);
    // Zero means that there is nothing to explain.
    if (o.form == FolderForm::NotGiven || o.form == FolderForm::Taken) {
        return 0;
    }
    // FindFolderOption does not give this form, and the sentence names `folder`, not `given`, so
    // whoever sets the form must leave the folder filled.
    if (o.form == FolderForm::NoPlayer) {
        line << (en ? u"There is no Winamp.exe in " : u"В папке ") << o.folder.View()
             << (en ? u", so Setup did not install there: give the folder of Winamp.exe with /D=, "
                      u"as the last option, unquoted even with spaces, such as /D="
                    : u" нет Winamp.exe, поэтому программа установки туда не устанавливает: "
                      u"укажите папку Winamp.exe в /D= последним параметром, без кавычек даже с "
                      u"пробелами, например /D=")
             << ExampleFolder;
        return line.length();
    }
    const std::u16string_view given = o.given;
    // "/D=C:\a b" in quotes whole, or /D= with a quoted folder after it.
    const bool wholeQuoted = o.form == FolderForm::Quoted && StartsWith(given, u"/");
    line << (en ? u"Setup did not take " : u"Программа установки не приняла ");
    if (wholeQuoted) {
        line << u"\"" << given << u"\"";
    } else {
        line << (o.form == FolderForm::Lowercase ? u"/d=" : u"/D=") << given;
    }
    PlayerText fixed;
    // `/D=C:\a b`, quoted whole, loses its first three characters; `"C:\a b"`, quoted after /D=,
    // loses its quotes. Both end as `C:\a b`.
    Corrected(wholeQuoted ? From(given, 3) : given, fixed);
    // The corrected text is offered only for quotes and slashes. A lower-case option gets its
    // folder back unchanged, and forms whose right folder cannot be worked out from the text get
    // the example or just the reason.
    switch (o.form) {
    case FolderForm::Quoted:
        line << (en ? u": it is quoted, and Setup takes /D= only unquoted, even with spaces, as "
                      u"the last option: /D="
                    : u": параметр в кавычках, а /D= принимается только без кавычек, даже с "
                      u"пробелами, последним параметром: /D=")
             << fixed.View();
        break;
    case FolderForm::Lowercase:
        line << (en ? u": Setup takes the option only as /D=, in capitals: /D="
                    : u": параметр принимается только как /D=, заглавными буквами: /D=")
             << given;
        break;
    case FolderForm::Relative:
        line << (en ? u": it is not a full path; give the player's folder in full, such as /D="
                    : u": это не полный путь; укажите папку проигрывателя полностью, например /D=")
             << ExampleFolder;
        break;
    case FolderForm::ForwardSlashes:
        line << (en ? u": write the folder with backslashes: /D="
                    : u": пишите путь с обратными "
                      u"косыми чертами: /D=")
             << fixed.View();
        break;
    case FolderForm::NotLast:
        line << (en ? u": what follows /D= is all taken as the folder, so /D= must be the last "
                      u"option, such as /S /D="
                    : u": всё, что идёт после /D=, считается папкой, поэтому /D= должен стоять "
                      u"последним, например /S /D=")
             << ExampleFolder;
        break;
    case FolderForm::DriveRoot:
        line << (en ? u": it is a drive's root; give the player's folder, such as /D="
                    : u": это корень диска; укажите папку проигрывателя, например /D=")
             << ExampleFolder;
        break;
    case FolderForm::ForbiddenCharacter:
        line << (en ? u": it holds the character " : u": в нём есть символ ");
        NameCharacter(o.character, line);
        line << (en ? u", which Windows forbids in names; give the player's folder as it is "
                      u"named, such as /D="
                    : u", который Windows не допускает в именах; укажите папку проигрывателя "
                      u"так, как она называется, например /D=")
             << ExampleFolder;
        break;
    case FolderForm::TooLong:
        line << (en ? u": it is longer than the " : u": он длиннее ")
             << static_cast<std::int64_t>(PlayerPathMaxLength)
             << (en ? u" characters a path may have" : u" символов, допустимых для пути");
        break;
    // These forms have returned above.
    case FolderForm::NotGiven:
    case FolderForm::Taken:
    case FolderForm::NoPlayer:
        break;
    }
    return line.length();
}

std::u16string_view EntryOption(std::u16string_view line) {
    std::u16string_view entry;
    WalkOptions(line, [&entry](std::u16string_view text, std::size_t start, std::size_t end, bool) {
        const std::u16string_view option(text.data() + start, end - start);
        // The prefix is compared with its case, and the first match wins: `/ENTRY=0A1B` gives
        // `0A1B`. The result is a view into `line`, so it lasts only as long as that text. An
        // absent option and an empty value both give an empty view.
        if (StartsWith(option, EntryPrefix)) {
            entry = From(option, EntryPrefix.size());
            return false;
        }
        return true;
    });
    return entry;
}

bool HasOption(std::u16string_view line, std::u16string_view option) {
    bool found = false;
    WalkOptions(line, [&](std::u16string_view text, std::size_t start, std::size_t end, bool) {
        bool capitals = false;
        // What follows /D= belongs to the folder, so the search ends there: in `/D=C:\a /S` there
        // is no option /S.
        if (IsFolderOption(From(text, start), capitals)) {
            return false;
        }
        // Equal lengths are required first, which also keeps the indices in range. Only the line's
        // letters are raised to capitals, so `option` must be passed in capitals: `/s` matches
        // `/S`, and `/SX` does not.
        found = end - start == option.size();
        for (std::size_t i = 0; found && i < option.size(); ++i) {
            const char16_t c = text[start + i];
            found = (c >= u'a' && c <= u'z' ? c - u'a' + u'A' : c) == option[i];
        }
        return !found;
    });
    return found;
}
