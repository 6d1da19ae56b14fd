// ini_helper.dll: the work of the installer and of its uninstaller, as NSIS plug-in functions
// (nsis_plugin.h) that the script calls in its order: where the player is and whether it runs,
// where its settings are and whether every path can be used, the files put in place and taken
// away, the choice made in winamp.ini and given back, the uninstall entry, and each failure in
// the user's words and on standard error. The decisions are the portable units' (install_*.h,
// settings_choice.h, file_words.h, settings/); this unit calls Windows for them. Like the
// plug-in, it links no C runtime: memory comes from the process heap.
//
// Each function's arguments and results are listed above it, in the order the script gives and
// pops them; exit codes are ExitCode's (installer/exit_codes.txt), "0" where all went well.
#include "entry_record.h"
#include "exit_codes.h"
#include "file_words.h"
#include "heap_text.h"
#include "install_entry.h"
#include "install_files.h"
#include "install_folder.h"
#include "install_paths.h"
#include "nsis_plugin.h"
#include "player_location.h"
#include "settings_choice.h"
#include "settings_win32.h"

#include <windows.h>

#include <shlobj.h>
#include <tlhelp32.h>

#include <new>

#if !defined(QUORVANTIS_PLUGIN_FILE_NAME) || !defined(QUORVANTIS_UNINSTALLER_FILE) ||              \
    !defined(QUORVANTIS_BANDVIEW_FILE) || !defined(QUORVANTIS_VERSION) ||                          \
    !defined(QUORVANTIS_PUBLISHER)
#error "CMake defines the names of the installed files, the version and the publisher"
#endif

namespace {

// The files an install puts in the vis folder, the plug-in first.
constexpr std::u16string_view PluginFile = u"" QUORVANTIS_PLUGIN_FILE_NAME;
constexpr std::u16string_view UninstallerFile = u"" QUORVANTIS_UNINSTALLER_FILE;
constexpr std::u16string_view BandviewFile = u"" QUORVANTIS_BANDVIEW_FILE;
constexpr std::u16string_view InstalledFiles[] = {PluginFile, UninstallerFile, BandviewFile};
constexpr std::u16string_view Version = u"" QUORVANTIS_VERSION;
constexpr std::u16string_view Publisher = u"" QUORVANTIS_PUBLISHER;
constexpr std::u16string_view PlayerProgram = u"Winamp.exe";
constexpr std::u16string_view DefaultPlayerFolderName = u"Winamp"; // in Program Files
constexpr std::u16string_view EntryOptionName = u"/ENTRY=";

// The longest line a function gives: NSIS's strings hold no more (NSIS_MAX_STRLEN).
constexpr std::size_t LineCapacity = 1024;

// A line for the user, in a block of the heap (a stack frame may hold no more than a page
// without the C runtime's stack probe).
class Line {
public:
    Line() { ok_ = block_.Reserve(LineCapacity * sizeof(char16_t)); }
    char16_t* text() { return ok_ ? reinterpret_cast<char16_t*>(block_.data()) : empty_; }
    std::size_t capacity() const { return ok_ ? LineCapacity : 1; }
    void Set(std::size_t length) { length_ = length; }
    std::u16string_view View() { return {text(), length_}; }

private:
    HeapBuffer block_;
    bool ok_;
    std::size_t length_ = 0;
    char16_t empty_[1] = {u'\0'};
};

// The player's settings, too large for a stack frame.
class HeapSettings {
public:
    HeapSettings() {
        if (block_.Reserve(sizeof(PlayerSettings))) {
            settings_ = new (block_.data()) PlayerSettings;
        }
    }
    bool ok() const { return settings_ != nullptr; }
    PlayerSettings& operator*() { return *settings_; }

private:
    HeapBuffer block_;
    PlayerSettings* settings_ = nullptr;
};

NumberText Code(ExitCode code) {
    return NumberText(static_cast<std::uint32_t>(code));
}

// What went wrong with the file at `path`, in the user's words.
void DescribeError(DWORD error, std::u16string_view path, Language language, Line& line) {
    wchar_t system[512];
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, error, 0, system, 512, nullptr);
    while (length > 0 && (system[length - 1] == L'\r' || system[length - 1] == L'\n' ||
                          system[length - 1] == L'.' || system[length - 1] == L' ')) {
        --length;
    }
    line.Set(DescribeFileError(error, path, {reinterpret_cast<const char16_t*>(system), length},
                               line.text(), line.capacity(), language));
}

// The edited settings file, written into room reserved for the most it can have.
struct Output {
    HeapBuffer bytes;
    std::size_t room = 0;
    bool failed = false;

    bool Prepare(std::size_t bound) {
        room = bound;
        failed = !bytes.Reserve(bound);
        bytes.resize(0);
        return !failed;
    }
};

void Append(void* context, std::string_view piece) {
    Output& out = *static_cast<Output*>(context);
    const std::size_t size = out.bytes.size();
    if (out.failed) {
        return;
    }
    if (size + piece.size() > out.room) { // past the bound: grow by doubling, never by a piece
        out.room = 2 * (size + piece.size());
        if (!out.bytes.Reserve(out.room)) {
            out.failed = true;
            return;
        }
    }
    for (std::size_t i = 0; i < piece.size(); ++i) {
        out.bytes.data()[size + i] = piece[i];
    }
    out.bytes.resize(size + piece.size());
}

// The settings file's errors as exit codes: a read-only one has its own.
ExitCode SettingsExit(DWORD error) {
    return error == ERROR_FILE_READ_ONLY ? ExitCode::SettingsReadOnly
                                         : ExitCode::SettingsNotWritten;
}

bool PlayerIn(std::u16string_view folder) {
    PlayerText program;
    return FullPlayerPath(folder, PlayerProgram, program) == PathResult::Done &&
           FileExistsWin32(nullptr, program.text);
}

// $PROGRAMFILES\Winamp, where Winamp's own installer puts it by default.
bool DefaultPlayerFolder(PlayerText& out) {
    wchar_t programs[MAX_PATH];
    return SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, programs) ==
               S_OK &&
           FullPlayerPath(Utf16Of(programs), DefaultPlayerFolderName, out) == PathResult::Done;
}

// HKLM's key path of the entry of the player in `folder` (install_entry.h): the hash of the
// folder in its plain form, upper-cased as the file system compares names.
bool EntryKeyOf(std::u16string_view folder, HeapBuffer& key) {
    PlayerText plain;
    if (FullPlayerPath(u"", folder, plain) != PathResult::Done) {
        return false;
    }
    wchar_t* units = reinterpret_cast<wchar_t*>(plain.text);
    if (plain.length > 0 &&
        LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, units, static_cast<int>(plain.length),
                     units, static_cast<int>(plain.length)) == 0) {
        return false;
    }
    char16_t digits[EntryHashDigits + 1];
    FolderEntryHash(plain.View(), digits);
    return Join(key, {UninstallRoot, u"\\", ProductName(), u"-",
                      std::u16string_view(digits, EntryHashDigits)});
}

// The folder's file `name`, NUL-terminated.
bool FileIn(HeapBuffer& out, std::u16string_view folder, std::u16string_view name) {
    return Join(out, {folder, u"\\", name});
}

// Whether an install put bandview.exe beside the plug-in: the entry says so, or, from an
// install before it did, has the shortcut that was made only with bandview.
bool HasBandview(const Entry& entry) {
    DWORD placed = 0;
    return (entry.ReadNumber(EntryValue::Bandview, placed) && placed == 1) ||
           entry.Has(EntryValue::Shortcut);
}

// ---- the uninstall ----

struct TakenBack {
    ExitCode code;
    bool retry;
};

// The settings the entry recorded given back, and the plug-in removed with them: the plug-in is
// marked to go first and goes only once the settings are back; if they cannot be given back,
// the plug-in stays and nothing else has changed. `line` says why it failed; `words`, once it
// is done, what became of the settings.
TakenBack TakeBackInstall(std::u16string_view key, std::u16string_view folder, Language language,
                          Line& line, Line& words) {
    Entry entry;
    RecordedChoice recorded;
    const bool hasEntry = !key.empty() && entry.Open(key, KEY_QUERY_VALUE) == ERROR_SUCCESS;
    const bool hasRecord = hasEntry && ReadChoiceRecord(entry, recorded);
    HeapBuffer pluginPath;
    if (!FileIn(pluginPath, folder, PluginFile)) {
        return {ExitCode::PluginNotWritten, false};
    }
    PendingRemoval plugin;
    if (OtherEntriesIn(folder, FileNameOf(key)) == 0) {
        if (const DWORD error = plugin.Mark(ViewOf(pluginPath)); error != ERROR_SUCCESS) {
            DescribeError(error, ViewOf(pluginPath), language, line);
            return IsInUseOrReadOnly(error) ? TakenBack{ExitCode::PluginInUse, true}
                                            : TakenBack{ExitCode::PluginNotWritten, false};
        }
    }
    SettingsBack back = SettingsBack::NotChanged;
    std::u16string_view iniPath;
    std::string_view chosen;
    SettingsFile file;
    Output out;
    if (hasRecord) {
        iniPath = ViewOf(recorded.settingsFile);
        DWORD error = ReadSettingsFile(iniPath, file);
        back = SettingsBack::FileGone;
        if (error == ERROR_SUCCESS && file.exists) {
            if (!out.Prepare(GivenBackSizeBound(file.bytes.view(), recorded.record))) {
                error = ERROR_NOT_ENOUGH_MEMORY;
            } else {
                switch (GiveBackChoice(file.bytes.view(), recorded.record, Append, &out)) {
                case GiveBack::Given:
                    out.bytes.resize(DropAddedSection(out.bytes.data(), out.bytes.size(),
                                                      recorded.record.sectionAdded));
                    error = out.failed ? ERROR_NOT_ENOUGH_MEMORY
                                       : WriteSettingsFile(file, out.bytes.view());
                    back = SettingsBack::GivenBack;
                    ChosenPlugin(out.bytes.view(), chosen);
                    break;
                case GiveBack::Utf16:
                    error = ERROR_UNSUPPORTED_TYPE;
                    break;
                case GiveBack::ChosenAgain: // the user's own choice since: all four stay
                    back = SettingsBack::ChosenSince;
                    break;
                case GiveBack::BadRecord: // no line the file could hold: nothing to give back
                    back = SettingsBack::BadRecord;
                    break;
                }
            }
        }
        if (error != ERROR_SUCCESS) {
            plugin.Keep();
            DescribeError(error, iniPath, language, line);
            return {SettingsExit(error), IsInUseOrReadOnly(error)};
        }
    }
    if (const DWORD error = plugin.Finish(); error != ERROR_SUCCESS) {
        DescribeError(error, ViewOf(pluginPath), language, line);
        return {ExitCode::PluginNotWritten, false};
    }
    words.Set(
        DescribeSettingsBack(back, chosen, iniPath, words.text(), words.capacity(), language));
    return {ExitCode::Done, false};
}

// A settings file the install made goes once the uninstall has left nothing in it (the player
// has not run since: it would have written its own settings), with the folders made for it.
void RemoveMadeSettings(const Entry& entry) {
    HeapBuffer settingsFile, made;
    DWORD created = 0;
    if (!entry.Read(EntryValue::SettingsFile, settingsFile) || settingsFile.size() == 0) {
        return;
    }
    if (entry.ReadNumber(EntryValue::CreatedSettingsFile, created) && created == 1) {
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (GetFileAttributesExW(Wide(settingsFile), GetFileExInfoStandard, &data) &&
            (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && data.nFileSizeLow == 0 &&
            data.nFileSizeHigh == 0) {
            DeleteFileW(Wide(settingsFile));
        }
    }
    if (entry.Read(EntryValue::MadeSettingsFolder, made)) {
        RemoveMadeFolders(FolderOf(ViewOf(settingsFile)), ViewOf(made));
    }
}

// The levels of the vis folder this install made go with the last install that uses it: where
// another uses it still, its entry takes them over.
void HandOverMadeFolder(const Entry& entry, std::u16string_view folder, std::u16string_view name) {
    HeapBuffer made;
    if (!entry.Read(EntryValue::MadePluginFolder, made)) {
        return;
    }
    ForEachEntry([&](std::u16string_view other, std::u16string_view location) {
        HeapBuffer key;
        Entry heir;
        if (SameNameIgnoringCase(other, name) || !SameNameIgnoringCase(location, folder) ||
            !Join(key, {UninstallRoot, u"\\", other}) ||
            heir.Open(ViewOf(key), KEY_QUERY_VALUE | KEY_SET_VALUE) != ERROR_SUCCESS ||
            heir.Has(EntryValue::MadePluginFolder)) {
            return true;
        }
        heir.Write(EntryValue::MadePluginFolder, ViewOf(made));
        return false;
    });
}

} // namespace

// ---- the installer ----

// The player's folder: /D= where the command line gives it, else where Winamp's installer
// recorded it (settings/player_location.h), else $PROGRAMFILES\Winamp. A /D= that NSIS does
// not take (install_folder.h) is refused, and so is, silently, a folder without Winamp.exe.
// Results: exit code (0, or FOLDER_NOT_TAKEN); the folder; the line on a refusal.
NSIS_FUNCTION(ChooseFolder) {
    FolderOption option;
    FindFolderOption(Utf16Of(GetCommandLineW()), option);
    if (option.form == FolderForm::NotGiven) {
        PlayerLocation location;
        LocatePlayerWin32(location);
        if (location.record != PlayerRecord::None) {
            option.folder.Set(location.folder.View());
        } else if (!DefaultPlayerFolder(option.folder)) {
            option.folder.Clear();
        }
    }
    const bool taken = option.form == FolderForm::NotGiven || option.form == FolderForm::Taken;
    if (taken && call.silent() && !PlayerIn(option.folder.View())) {
        option.form = FolderForm::NoPlayer;
    }
    Line line;
    line.Set(DescribeFolderOption(option, line.text(), line.capacity(), call.language()));
    const bool refused = line.View().size() > 0;
    call.Return({Code(refused ? ExitCode::FolderNotTaken : ExitCode::Done).View(),
                 refused ? u"" : option.folder.View(), line.View()});
}

// Whether the installer's own command line holds the option (install_folder.h, HasOption), such
// as /NOBANDVIEW. Argument: the option. Result: 1 or 0.
NSIS_FUNCTION(HasOption) {
    HeapBuffer option;
    call.Pop(option);
    call.Return({HasOption(Utf16Of(GetCommandLineW()), ViewOf(option)) ? u"1" : u"0"});
}

// Where the player in the folder keeps its settings and lists its vis plug-ins, as it finds
// them when it starts (settings/player_settings.h), and each path the install will use checked
// (install_paths.h). A settings file the player could not read either (locked, a folder) or one
// in UTF-16 leaves it its default vis folder, and is said; the settings step then fails on it.
// Argument: the player's folder. Results: exit code (0, or SETTINGS_NOT_FOUND); the line that
// says why, or what was found of an unreadable settings file; the settings file; the vis
// folder; the uninstall entry's key under HKLM; the note on the player's relative paths ("").
NSIS_FUNCTION(FindSettings) {
    const Language language = call.language();
    HeapBuffer folder, key;
    HeapSettings settings;
    Line line, note;
    call.Pop(folder);
    if (!settings.ok()) {
        DescribeError(ERROR_NOT_ENOUGH_MEMORY, ViewOf(folder), language, line);
        call.Return({Code(ExitCode::SettingsNotFound).View(), line.View(), u"", u"", u"", u""});
        return;
    }
    PlayerSettings& s = *settings;
    const SettingsResult result = ResolvePlayerSettingsWin32(Wide(folder), s);
    const bool unreadable =
        result == SettingsResult::WinampIniUnreadable || result == SettingsResult::WinampIniUtf16;
    if (result != SettingsResult::Ok && !unreadable) {
        line.Set(DescribeSettingsResult(s, line.text(), line.capacity(), language));
        call.Return({Code(ExitCode::SettingsNotFound).View(), line.View(), u"", u"", u"", u""});
        return;
    }
    if (unreadable) {
        line.Set(DescribeSettingsResult(s, line.text(), line.capacity(), language));
        FullPlayerPath(s.playerFolder.View(), u"Plugins", s.visFolder.path);
    } else {
        note.Set(DescribeSettingsNote(s, note.text(), note.capacity(), language));
    }
    PathCheck check;
    if (!CheckInstallPaths(s, InstalledFiles, sizeof InstalledFiles / sizeof *InstalledFiles,
                           check)) {
        line.Set(DescribePathCheck(s, check, line.text(), line.capacity(), language));
        call.Return({Code(ExitCode::SettingsNotFound).View(), line.View(), u"", u"", u"", u""});
        return;
    }
    if (!EntryKeyOf(s.playerFolder.View(), key)) {
        line.Set(DescribeSettingsResult(s, line.text(), line.capacity(), language));
        call.Return({Code(ExitCode::SettingsNotFound).View(), line.View(), u"", u"", u"", u""});
        return;
    }
    call.Return({Code(ExitCode::Done).View(), line.View(), s.winampIni.path.View(),
                 s.visFolder.path.View(), ViewOf(key), note.View()});
}

// Makes the vis folder where it is missing: the player looks there all the same.
// Argument: the folder. Results: exit code (0, or PLUGIN_NOT_WRITTEN); the highest level made
// ("" where none was); the cause.
NSIS_FUNCTION(MakeFolder) {
    HeapBuffer folder, made;
    Line line;
    call.Pop(folder);
    if (const DWORD error = MakeFolder(ViewOf(folder), made); error != ERROR_SUCCESS) {
        DescribeError(error, ViewOf(folder), call.language(), line);
        call.Return({Code(ExitCode::PluginNotWritten).View(), u"", line.View()});
        return;
    }
    call.Return({Code(ExitCode::Done).View(), ViewOf(made), u""});
}

namespace {

// What a file that could not be put in place means for the install.
struct FileRole {
    std::u16string_view name;
    ExitCode inUse, link, other;
};
constexpr FileRole FileRoles[] = {
    {u"plugin", ExitCode::PluginInUse, ExitCode::PluginIsLink, ExitCode::PluginNotWritten},
    {u"uninstaller", ExitCode::NotRegistered, ExitCode::NotRegistered, ExitCode::NotRegistered},
    // bandview: the install goes on without it
    {u"bandview", ExitCode::Done, ExitCode::Done, ExitCode::Done},
};

} // namespace

// Takes away again the levels of a folder that MakeFolder made, as far as they are empty: after
// a plug-in that could not be put there.
// Arguments: the folder; the highest level made.
NSIS_FUNCTION(RemoveMadeFolders) {
    HeapBuffer folder, made;
    call.Pop(folder);
    call.Pop(made);
    RemoveMadeFolders(ViewOf(folder), ViewOf(made));
}

// Puts a file that NSIS extracted into its own folder in place (install_files.h, PlaceFile).
// Arguments: the file's role ("plugin", "uninstaller" or "bandview"); the extracted file; the
// target. Results: 1 placed, else 0; exit code for the role; the cause.
NSIS_FUNCTION(PlaceFile) {
    HeapBuffer role, source, target;
    Line line;
    call.Pop(role);
    call.Pop(source);
    call.Pop(target);
    const FileRole* found = &FileRoles[0];
    for (const FileRole& r : FileRoles) {
        if (ViewOf(role) == r.name) {
            found = &r;
        }
    }
    const DWORD error = PlaceFile(Wide(source), ViewOf(target));
    if (error == ERROR_SUCCESS) {
        call.Return({u"1", Code(ExitCode::Done).View(), u""});
        return;
    }
    DescribeError(error, ViewOf(target), call.language(), line);
    const ExitCode code = error == FileError::ReparsePoint ? found->link
                          : IsInUseOrReadOnly(error)       ? found->inUse
                                                           : found->other;
    call.Return({u"0", Code(code).View(), line.View()});
}

// The install's uninstall entry: what Programs shows, the uninstaller with the entry's name on
// its command line (each entry is its own player's, even where players share a vis folder),
// and what the uninstaller removes besides its files. An install into a folder that has an
// entry keeps what that recorded.
// Arguments: the entry's key under HKLM; the player's folder; the vis folder; the highest level
// of it the install made (""). Results: exit code (0, or NOT_REGISTERED); the cause.
NSIS_FUNCTION(Register) {
    HeapBuffer key, player, folder, made;
    call.Pop(key);
    call.Pop(player);
    call.Pop(folder);
    call.Pop(made);
    Entry entry;
    HeapBuffer displayName, icon, uninstaller, quiet, registryPath;
    DWORD error = entry.Open(ViewOf(key), KEY_QUERY_VALUE | KEY_SET_VALUE, true);
    if (error == ERROR_SUCCESS &&
        (!Join(displayName, {ProductName(), u" (", ViewOf(player), u")"}) ||
         !Join(icon, {ViewOf(folder), u"\\", PluginFile, u",0"}) ||
         !Join(uninstaller, {u"\"", ViewOf(folder), u"\\", UninstallerFile, u"\" ", EntryOptionName,
                             FileNameOf(ViewOf(key))}) ||
         !Join(quiet, {ViewOf(uninstaller), u" /S"}))) {
        error = ERROR_NOT_ENOUGH_MEMORY;
    }
    const struct {
        const wchar_t* name;
        std::u16string_view text;
    } texts[] = {
        {L"DisplayName", ViewOf(displayName)},
        {L"DisplayVersion", Version},
        {L"Publisher", Publisher},
        {L"DisplayIcon", ViewOf(icon)},
        {EntryValue::InstallLocation, ViewOf(folder)},
        {L"UninstallString", ViewOf(uninstaller)},
        {L"QuietUninstallString", ViewOf(quiet)},
        {EntryValue::PlayerFolder, ViewOf(player)},
    };
    for (const auto& value : texts) {
        if (error == ERROR_SUCCESS) {
            error = entry.Write(value.name, value.text);
        }
    }
    const struct {
        const wchar_t* name;
        DWORD number;
    } numbers[] = {{L"NoModify", 1}, {L"NoRepair", 1}};
    for (const auto& value : numbers) {
        if (error == ERROR_SUCCESS) {
            error = entry.WriteNumber(value.name, value.number);
        }
    }
    if (error == ERROR_SUCCESS && made.size() > 0) {
        error = entry.Write(EntryValue::MadePluginFolder, ViewOf(made));
    }
    if (error != ERROR_SUCCESS) {
        Line line;
        Join(registryPath, {u"HKLM\\", ViewOf(key)});
        DescribeError(error, ViewOf(registryPath), call.language(), line);
        call.Return({Code(ExitCode::NotRegistered).View(), line.View()});
        return;
    }
    call.Return({Code(ExitCode::Done).View(), u""});
}

// The size Programs shows for the install: the bytes of the files its uninstaller removes (the
// plug-in, the uninstaller, and bandview where an install put it there), in KiB rounded up, as
// Windows reads EstimatedSize.
// Arguments: the entry's key; the vis folder.
NSIS_FUNCTION(RecordSize) {
    HeapBuffer key, folder, path;
    call.Pop(key);
    call.Pop(folder);
    Entry entry;
    if (entry.Open(ViewOf(key), KEY_QUERY_VALUE | KEY_SET_VALUE) != ERROR_SUCCESS) {
        return;
    }
    const bool bandview = HasBandview(entry);
    std::uint64_t bytes = 0;
    for (const std::u16string_view file : InstalledFiles) {
        WIN32_FILE_ATTRIBUTE_DATA data;
        if ((file != BandviewFile || bandview) && FileIn(path, ViewOf(folder), file) &&
            GetFileAttributesExW(Wide(path), GetFileExInfoStandard, &data)) {
            bytes += (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
        }
    }
    entry.WriteNumber(L"EstimatedSize", static_cast<DWORD>((bytes + 1023) / 1024));
}

// The Start menu shortcut of this install: the one its entry recorded, else a name no other
// shortcut has, the player's folder in it where another player folder has an install too, so
// that each uninstaller takes exactly its own.
// Arguments: the entry's key; the player's folder; the Start menu's programs; the shortcut's
// name in the user's language. Result: the shortcut's path.
NSIS_FUNCTION(ShortcutPath) {
    HeapBuffer key, player, programs, name, path;
    call.Pop(key);
    call.Pop(player);
    call.Pop(programs);
    call.Pop(name);
    Entry entry;
    if (entry.Open(ViewOf(key), KEY_QUERY_VALUE) == ERROR_SUCCESS &&
        entry.Read(EntryValue::Shortcut, path) && path.size() > 0) {
        call.Return({ViewOf(path)});
        return;
    }
    bool others = false;
    ForEachEntry([&](std::u16string_view other, std::u16string_view) {
        others = !SameNameIgnoringCase(other, FileNameOf(ViewOf(key)));
        return !others;
    });
    HeapBuffer base;
    if (others ? !Join(base, {ViewOf(programs), u"\\", ViewOf(name), u" (",
                              FileNameOf(ViewOf(player)), u")"})
               : !Join(base, {ViewOf(programs), u"\\", ViewOf(name)})) {
        call.Return({u""});
        return;
    }
    for (std::uint32_t n = 1; n < 1000; ++n) {
        const NumberText number(n);
        if (!(n == 1 ? Join(path, {ViewOf(base), u".lnk"})
                     : Join(path, {ViewOf(base), u" ", number.View(), u".lnk"}))) {
            break;
        }
        if (GetFileAttributesW(Wide(path)) == INVALID_FILE_ATTRIBUTES) {
            call.Return({ViewOf(path)});
            return;
        }
    }
    call.Return({u""});
}

// Whether a process named Winamp.exe runs. A running player reads winamp.ini only when it
// starts again, and writes the choice back when its Preferences close, over what was changed
// meanwhile. Result: 1 or 0.
NSIS_FUNCTION(WinampRunning) {
    bool running = false;
    OwnedFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W process;
    process.dwSize = sizeof process;
    for (bool more = snapshot.valid() && Process32FirstW(snapshot.get(), &process);
         more && !running; more = Process32NextW(snapshot.get(), &process)) {
        running = SameNameIgnoringCase(Utf16Of(process.szExeFile), PlayerProgram);
    }
    call.Return({running ? u"1" : u"0"});
}

// Makes the plug-in the player's choice in its settings file (settings_choice.h): the four
// lines as they stood recorded in the entry first (an earlier install's record of the same file
// stands while the file still chooses this plug-in: what was there before it is what to give
// back), then the file written; a file the player has not written yet is made, with its folder.
// Arguments: the settings file; the entry's key. Results: exit code (0, SETTINGS_NOT_WRITTEN or
// SETTINGS_READ_ONLY); the cause.
NSIS_FUNCTION(ChooseInSettings) {
    const Language language = call.language();
    HeapBuffer ini, key, registryPath;
    Line line;
    call.Pop(ini);
    call.Pop(key);
    SettingsFile file;
    ChoiceRecord now;
    Entry entry;
    RecordedChoice earlier;
    Output edited;
    DWORD error = ReadSettingsFile(ViewOf(ini), file);
    if (error == ERROR_SUCCESS && !RecordChoice(file.bytes.view(), now)) {
        error = ERROR_UNSUPPORTED_TYPE;
    }
    if (error == ERROR_SUCCESS && !edited.Prepare(MadeChoiceSizeBound(file.bytes.view()))) {
        error = ERROR_NOT_ENOUGH_MEMORY;
    }
    if (error == ERROR_SUCCESS &&
        MakeChoice(file.bytes.view(), Append, &edited) != IniEditResult::Done) {
        error = ERROR_INVALID_DATA;
    }
    if (error != ERROR_SUCCESS || edited.failed) {
        DescribeError(error != ERROR_SUCCESS ? error : ERROR_NOT_ENOUGH_MEMORY, ViewOf(ini),
                      language, line);
        call.Return({Code(SettingsExit(error)).View(), line.View()});
        return;
    }
    error = entry.Open(ViewOf(key), KEY_QUERY_VALUE | KEY_SET_VALUE);
    const bool sameFile = error == ERROR_SUCCESS && ReadChoiceRecord(entry, earlier) &&
                          SameNameIgnoringCase(ViewOf(earlier.settingsFile), ViewOf(ini));
    if (error == ERROR_SUCCESS && !(sameFile && HoldsOurChoice(file.bytes.view()))) {
        if (!sameFile) {
            entry.Delete(EntryValue::CreatedSettingsFile);
            entry.Delete(EntryValue::MadeSettingsFolder);
        }
        error = WriteChoiceRecord(entry, ViewOf(ini), now);
    }
    if (error == ERROR_SUCCESS && !file.exists) {
        HeapBuffer made;
        error = entry.WriteNumber(EntryValue::CreatedSettingsFile, 1);
        if (error == ERROR_SUCCESS) {
            error = MakeFolder(FolderOf(ViewOf(ini)), made);
            if (error != ERROR_SUCCESS) {
                DescribeError(error, FolderOf(ViewOf(ini)), language, line);
                call.Return({Code(ExitCode::SettingsNotWritten).View(), line.View()});
                return;
            }
            if (made.size() > 0) {
                error = entry.Write(EntryValue::MadeSettingsFolder, ViewOf(made));
            }
        }
    }
    if (error != ERROR_SUCCESS) {
        Join(registryPath, {u"HKLM\\", ViewOf(key)});
        DescribeError(error, ViewOf(registryPath), language, line);
        call.Return({Code(ExitCode::SettingsNotWritten).View(), line.View()});
        return;
    }
    if (const DWORD written = WriteSettingsFile(file, edited.bytes.view());
        written != ERROR_SUCCESS) {
        DescribeError(written, ViewOf(ini), language, line);
        call.Return({Code(SettingsExit(written)).View(), line.View()});
        return;
    }
    call.Return({Code(ExitCode::Done).View(), u""});
}

// The line, in UTF-8, on standard error where there is one: the log of a script that runs the
// installer (a GUI program has none of its own, but inherits its caller's).
// Argument: the line.
NSIS_FUNCTION(Tell) {
    HeapBuffer text, line, utf8;
    call.Pop(text);
    const HANDLE out = GetStdHandle(STD_ERROR_HANDLE);
    if (out == nullptr || out == INVALID_HANDLE_VALUE || !Join(line, {ViewOf(text), u"\r\n"})) {
        return;
    }
    const int units = static_cast<int>(line.size() / sizeof(wchar_t));
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, Wide(line), units, nullptr, 0, nullptr, nullptr);
    if (size <= 0 || !utf8.Reserve(static_cast<std::size_t>(size))) {
        return;
    }
    WideCharToMultiByte(CP_UTF8, 0, Wide(line), units, utf8.data(), size, nullptr, nullptr);
    DWORD written = 0;
    WriteFile(out, utf8.data(), static_cast<DWORD>(size), &written, nullptr);
}

// The finish page's checkbox at the page's foot and its text down to it: the page keeps its
// text to a few lines above the checkbox, and the settings' note would be cut off.
// Arguments: the page's window, its text's and its checkbox's, as numbers.
NSIS_FUNCTION(LayOutFinishPage) {
    const HWND page = reinterpret_cast<HWND>(call.PopNumber());
    const HWND text = reinterpret_cast<HWND>(call.PopNumber());
    const HWND box = reinterpret_cast<HWND>(call.PopNumber());
    RECT textRect, boxRect, pageRect;
    if (!GetWindowRect(text, &textRect) || !GetWindowRect(box, &boxRect) ||
        !GetClientRect(page, &pageRect)) {
        return;
    }
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&textRect), 2);
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&boxRect), 2);
    const int boxHeight = boxRect.bottom - boxRect.top;
    const int boxTop = pageRect.bottom - 2 * boxHeight;
    SetWindowPos(box, nullptr, boxRect.left, boxTop, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(text, nullptr, 0, 0, textRect.right - textRect.left, boxTop - textRect.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- the uninstaller: it lives beside the plug-in, so its folder is the vis folder ----

// The entry this uninstall takes back: the one its command line names (/ENTRY=, as the entry's
// UninstallString gives it), else the only one whose plug-in is in the folder (an uninstaller
// started by hand). Players that share a vis folder share its uninstaller: where several
// entries use the folder and none is named, none is taken.
// Argument: the folder. Results: exit code (0, or ENTRY_NOT_NAMED); the entry's key under
// HKLM ("" where the folder has none); 1 where it records a choice in the player's settings,
// else 0; the line on a refusal.
NSIS_FUNCTION(FindEntry) {
    const bool en = call.language() == Language::English;
    HeapBuffer folder, key, location;
    Line line;
    call.Pop(folder);
    const std::u16string_view named = EntryOption(Utf16Of(GetCommandLineW()));
    std::size_t count = 0;
    if (named.empty()) {
        ForEachEntry([&](std::u16string_view name, std::u16string_view at) {
            if (SameNameIgnoringCase(at, ViewOf(folder)) && count++ == 0) {
                Join(key, {UninstallRoot, u"\\", name});
            }
            return true;
        });
    } else {
        Entry entry;
        count = IsEntryName(named) && Join(key, {UninstallRoot, u"\\", named}) &&
                        entry.Open(ViewOf(key), KEY_QUERY_VALUE) == ERROR_SUCCESS &&
                        entry.Read(EntryValue::InstallLocation, location) &&
                        SameNameIgnoringCase(ViewOf(location), ViewOf(folder))
                    ? 1
                    : 0;
    }
    if (count > 1 || (!named.empty() && count == 0)) {
        Sentence sentence(line.text(), line.capacity());
        if (count > 1) {
            sentence << (en ? u"Several installs of " : u"Плагин ") << ProductName()
                     << (en ? u" use " : u" из папки ") << ViewOf(folder)
                     << (en ? u", and the command line names none of them: uninstall each "
                              u"through its own entry in Programs and Features (or run its "
                              u"QuietUninstallString)."
                            : u" используют несколько установок, а командная строка не называет "
                              u"ни одну: удаляйте каждую через её запись в \"Программах и "
                              u"компонентах\" (или командой из её QuietUninstallString).");
        } else {
            sentence << (en ? u"The command line names " : u"Командная строка называет ")
                     << EntryOptionName << named
                     << (en ? u", which is no install of " : u", а это не установка ")
                     << ProductName() << (en ? u" in " : u" в папке ") << ViewOf(folder)
                     << (en ? u": uninstall it through its entry in Programs and Features."
                            : u": удаляйте её через её запись в \"Программах и компонентах\".");
        }
        line.Set(sentence.length());
        call.Return({Code(ExitCode::EntryNotNamed).View(), u"", u"0", line.View()});
        return;
    }
    Entry entry;
    RecordedChoice recorded;
    const bool hasRecord = count == 1 &&
                           entry.Open(ViewOf(key), KEY_QUERY_VALUE) == ERROR_SUCCESS &&
                           ReadChoiceRecord(entry, recorded);
    call.Return({Code(ExitCode::Done).View(), count == 1 ? ViewOf(key) : u"",
                 hasRecord ? u"1" : u"0", u""});
}

// Gives the player's settings back and removes the plug-in (a plug-in another entry still uses
// stays), as one step: where the settings cannot be given back, the plug-in stays, and nothing
// has changed (TakeBackInstall).
// Arguments: the entry's key ("" for none); the folder. Results: exit code (0, PLUGIN_IN_USE,
// PLUGIN_NOT_WRITTEN, SETTINGS_NOT_WRITTEN or SETTINGS_READ_ONLY); 1 where trying again may
// help (a file in use or read-only), else 0; the cause; once done, the line on what became of
// the player's settings (settings_choice.h, DescribeSettingsBack).
NSIS_FUNCTION(TakeBack) {
    HeapBuffer key, folder;
    Line line, words;
    call.Pop(key);
    call.Pop(folder);
    const TakenBack taken =
        TakeBackInstall(ViewOf(key), ViewOf(folder), call.language(), line, words);
    call.Return({Code(taken.code).View(), taken.retry ? u"1" : u"0", line.View(), words.View()});
}

// What is left of the install once TakeBack has done its part: bandview (where an install put
// it there) and the uninstaller, where no other entry uses the folder; the install's shortcut,
// the settings file and folders it made while they are empty, the levels of the vis folder it
// made, and the entry last.
// Arguments: the entry's key ("" for none); the folder.
NSIS_FUNCTION(RemoveInstall) {
    HeapBuffer key, folder, path, shortcut, made;
    call.Pop(key);
    call.Pop(folder);
    const std::u16string_view name = FileNameOf(ViewOf(key));
    const bool shared = OtherEntriesIn(ViewOf(folder), name) > 0;
    Entry entry;
    const bool hasEntry =
        key.size() > 0 && entry.Open(ViewOf(key), KEY_QUERY_VALUE | KEY_SET_VALUE) == ERROR_SUCCESS;
    if (!shared) {
        for (const std::u16string_view file : {BandviewFile, UninstallerFile}) {
            if ((file != BandviewFile || (hasEntry && HasBandview(entry))) &&
                FileIn(path, ViewOf(folder), file)) {
                DeleteFileW(Wide(path));
            }
        }
    }
    if (!hasEntry) {
        return;
    }
    if (entry.Read(EntryValue::Shortcut, shortcut) && shortcut.size() > 0) {
        DeleteFileW(Wide(shortcut));
    }
    RemoveMadeSettings(entry);
    if (shared) {
        HandOverMadeFolder(entry, ViewOf(folder), name);
    } else if (entry.Read(EntryValue::MadePluginFolder, made)) {
        RemoveMadeFolders(ViewOf(folder), ViewOf(made));
    }
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, Wide(key));
}
