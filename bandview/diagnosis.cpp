/*
 * Turns what the probes found into one failed step, a headline and a sentence of advice, in
 * English or Russian. Diagnose walks the Checks table from the top and calls each row's predicate
 * on the findings; the first that returns true has its sentence function called on those same
 * findings. The sentence functions read optional findings without testing them, so they depend on
 * their predicate having run first. AddRegionFindings fills in the region's part from a
 * RegionWatch, and NeedsSettingsFindings tells a caller whether the player's settings matter at
 * all. StatusLine then picks between the diagnosis and a short text on the levels.
 */
#include "diagnosis.h"

#include "UTypes.h"

#include <iterator>

namespace {

// A Language other than English gets the Russian wording.
bool English(Language language) {
    return language == Language::English;
}

std::string Seconds(int seconds, Language language) {
    return std::to_string(seconds) + (English(language) ? " s" : " с");
}

// The settings code's UTF-16 as UTF-8.
std::string Utf8(std::u16string_view text) {
    // Three bytes for each UTF-16 unit is enough: a single unit takes at most three in UTF-8, and
    // a surrogate pair, two units, takes four of its six. The extra byte keeps the buffer from
    // being empty when the text is. The resize then cuts the string to the length that was
    // written.
    std::string out(3 * text.size() + 1, '\0');
    out.resize(Utf8OfText(text, out.data(), out.size()));
    return out;
}

// Converted at the first call and kept in a static, so the returned reference stays valid for
// later callers.
const std::string& Plugin() {
    static const std::string name = Utf8(PluginFileName);
    return name;
}

const std::string& PreferencesPage() {
    static const std::string page = Utf8(PreferencesVisualizationPage);
    return page;
}

// The settings' note on a path of the player's that is relative, as a sentence to follow another
// one; empty where there is none.
std::string SettingsNote(const PlayerSettings& s, Language language) {
    char16_t text[4 * PlayerPathCapacity];
    const std::size_t length = DescribeSettingsNote(s, text, std::size(text), language);
    // The leading space and the closing full stop are added here, so a caller can append the
    // result straight after a finished sentence, and an empty result leaves that sentence as it
    // was.
    return length == 0 ? std::string() : " " + Utf8({text, length}) + ".";
}

// What the settings say of the player's choice, on `reason`, naming this plug-in as the one to
// choose.
std::string ChoiceSentence(const Findings& f, std::uint8_t reason, Language language) {
    // Both settings and choice are dereferenced below, so this may be called only once ChoiceKnown
    // has held. `reason` is the single bit to word, even where the choice carries several.
    char16_t text[4 * PlayerPathCapacity];
    const std::size_t length = DescribePlayerChoice(*f.settings, *f.choice, reason, PluginFileName,
                                                    text, std::size(text), language);
    return Utf8({text, length}) + SettingsNote(*f.settings, language);
}

// ---- the checks, in their order -----------------------------------------------------------

// No record names a folder with Winamp.exe in it, and no Winamp runs: a running one (a portable
// player, which no installer records) is found by its window instead.
bool NoPlayerFolder(const Findings& f) {
    // An empty optional compares unequal to true, so a player whose running state was not probed
    // counts here as not running. A location that was not probed makes the whole test false, and
    // the check is passed over.
    return f.player.has_value() &&
           (f.player->record == PlayerRecord::None || !f.player->hasPlayer) &&
           f.playerRunning != true;
}

// Two cases: no record at all, or a record whose folder lacks the program. The strings before
// `portable` end without punctuation, because `portable` brings its own separator and the full
// stop.
std::string NoPlayerFolderSentence(const Findings& f, Language language) {
    const bool en = English(language);
    const std::string key = "HKCU\\" + Utf8(WinampKeyPath);
    const std::string uninstallKey = "HKLM\\" + Utf8(WinampUninstallKeyPath);
    const std::string value = Utf8(UninstallStringName);
    const std::string portable = en ? "; or, for a portable Winamp, start it and play some music."
                                    : ", а портативный Winamp просто запустите и включите музыку.";
    if (f.player->record == PlayerRecord::None) {
        return (en ? "Neither " + key + " nor " + value + " under " + uninstallKey +
                         " names a Winamp folder, and no Winamp is running: install Winamp, "
                         "then the plug-in"
                   : "Ни в разделе " + key + ", ни в параметре " + value + " раздела " +
                         uninstallKey +
                         " не записана папка Winamp, и Winamp не запущен: установите Winamp, "
                         "затем плагин") +
               portable;
    }
    // None was dealt with above, and any record other than WinampKey is worded as the uninstall
    // entry; a new PlayerRecord value would need its own wording here.
    const bool winampKey = f.player->record == PlayerRecord::WinampKey;
    const std::string folder = Utf8(f.player->folder.View());
    const std::string program = Utf8(PlayerProgramName);
    if (en) {
        return (winampKey ? key : value + " under " + uninstallKey) + " names the folder " +
               folder + ", but " + program +
               " is not there, and no Winamp is running: install Winamp again, which records "
               "its new folder, then the plug-in" +
               portable;
    }
    return (winampKey ? "В разделе " + key : "В параметре " + value + " раздела " + uninstallKey) +
           " записана папка " + folder + ", но " + program +
           " в ней нет, и Winamp не запущен: установите Winamp ещё раз (его установщик запишет "
           "новую папку), затем плагин" +
           portable;
}

// False both for settings that were not looked for and for settings that were found but could not
// be read. PluginFileMissing tells the two apart by testing has_value itself.
bool SettingsOk(const Findings& f) {
    return f.settings.has_value() && f.settings->result == SettingsResult::Ok;
}

// Settings that were found but cannot be read fail this check too, since the vis folder cannot be
// relied on then. An empty pluginFileThere is not equal to false, so a file that was not probed
// for does not count as missing.
bool PluginFileMissing(const Findings& f) {
    return f.settings.has_value() && (!SettingsOk(f) || f.pluginFileThere == false);
}

// Where the vis folder comes from, in parentheses' words.
std::string VisFolderSource(const PlayerSettings& s, bool en) {
    // The order matters: whether the ini was read is asked first, so a missing file is not
    // reported as a file without VISDir. A VISDir that is present but empty is treated like an
    // absent one.
    const std::string ini = Utf8(s.winampIni.path.View());
    if (!s.winampIniRead) {
        return en ? ini + " is not there yet: Winamp's default"
                  : ini + " ещё нет: это папка Winamp по умолчанию";
    }
    if (!s.visDir.present || s.visDir.value.length == 0) {
        return en ? "no VISDir in " + ini + ": Winamp's default"
                  : "в " + ini + " нет VISDir: это папка Winamp по умолчанию";
    }
    return (en ? "VISDir in " : "VISDir в ") + ini;
}

std::string PluginFileMissingSentence(const Findings& f, Language language) {
    const bool en = English(language);
    const PlayerSettings& s = *f.settings;
    // The unreadable case returns before visFolder and its source are used.
    if (!SettingsOk(f)) {
        char16_t text[2 * PlayerPathCapacity + 200];
        const std::size_t length = DescribeSettingsResult(s, text, std::size(text), language);
        const std::string problem = Utf8({text, length});
        return en ? "Winamp's settings cannot be read (" + problem +
                        "): correct that file, then run the plug-in's installer again."
                  : "Не удаётся прочитать настройки Winamp (" + problem +
                        "): исправьте этот файл и снова запустите установщик плагина.";
    }
    const std::string folder = Utf8(s.visFolder.path.View());
    const std::string source = VisFolderSource(s, en);
    return (en ? Plugin() + " is not in " + folder +
                     ", where Winamp looks for visualization plug-ins (" + source +
                     "): run the plug-in's installer, or copy the file there."
               : "Файла " + Plugin() + " нет в папке " + folder +
                     ", где Winamp ищет плагины визуализации (" + source +
                     "): запустите установщик плагина или скопируйте файл туда.") +
           SettingsNote(s, language);
}

// The guard for the two checks on the player's choice, which read f.choice and the settings
// without further tests.
bool ChoiceKnown(const Findings& f) {
    return SettingsOk(f) && f.choice.has_value();
}

bool NotChosen(const Findings& f) {
    if (!ChoiceKnown(f)) {
        return false;
    }
    // Either difference is enough: another file name, or this plug-in's file with a module other
    // than 0.
    return !SameAsciiFileName(f.settings->visPluginName.value.View(), PluginFileName) ||
           f.choice->module != 0; // the plug-in's only module
}

std::string NotChosenSentence(const Findings& f, Language language) {
    const bool en = English(language);
    const PlayerSettings& s = *f.settings;
    // Tested before the names are compared; otherwise a player with nothing chosen would be told
    // that it has chosen another plug-in.
    if ((f.choice->reasons & StartsNothing::NoPluginChosen) != 0) {
        return ChoiceSentence(f, StartsNothing::NoPluginChosen, language);
    }
    const std::string ini = Utf8(s.winampIni.path.View());
    const std::string name = Utf8(s.visPluginName.value.View());
    const std::string module = std::to_string(s.visPluginNum.given);
    std::string what;
    if (!SameAsciiFileName(s.visPluginName.value.View(), PluginFileName)) {
        what = en ? ini + " chooses another visualization plug-in (visplugin_name=" + name + ")"
                  : "В " + ini + " выбран другой плагин визуализации (visplugin_name=" + name + ")";
    } else {
        // The number written in the ini and the one in effect can differ. For example,
        // visplugin_num=257 kept in one byte is 1, so the text names module 1 and explains the 257
        // in parentheses; where the two are equal, the explanation is left out.
        const std::string kept = std::to_string(f.choice->module);
        const std::string byte = kept == module
                                     ? ""
                                     : (en ? ", which Winamp keeps in one byte: " + kept
                                           : ", а Winamp хранит его в одном байте: " + kept);
        what = en ? ini + " chooses module " + kept + " of " + Plugin() +
                        " (visplugin_num=" + module + byte + "), which has only module 0"
                  : "В " + ini + " выбран модуль " + kept + " плагина " + Plugin() +
                        " (visplugin_num=" + module + byte + "), а у него есть только модуль 0";
    }
    // The remedy is shared by both cases and begins with a colon, so `what` must end without
    // punctuation.
    return what +
           (en ? ": choose " + Plugin() + " under " + PreferencesPage() +
                     ", or, with Winamp closed, set visplugin_name=" + Plugin() +
                     " and visplugin_num=0 there."
               : ": выберите " + Plugin() + " в " + PreferencesPage() +
                     " или закройте Winamp и задайте в этом файле visplugin_name=" + Plugin() +
                     " и visplugin_num=0.") +
           SettingsNote(s, language);
}

bool AutoexecOff(const Findings& f) {
    // Tests one bit, so it holds whatever other reasons are set beside it.
    return ChoiceKnown(f) && (f.choice->reasons & StartsNothing::AutoexecOff) != 0;
}

std::string AutoexecOffSentence(const Findings& f, Language language) {
    return ChoiceSentence(f, StartsNothing::AutoexecOff, language);
}

bool PlayerNotRunning(const Findings& f) {
    // Holds only for a probed "no"; an empty finding is not equal to false.
    return f.playerRunning == false;
}

std::string PlayerNotRunningSentence(const Findings&, Language language) {
    return English(language) ? "Winamp is not running: start it and play some music."
                             : "Winamp не запущен: запустите его и включите музыку.";
}

bool RegionNotOpen(const Findings& f) {
    // has_value is needed here: an empty optional compares unequal to Open, and a region that was
    // not probed would otherwise fail the check.
    return f.region.has_value() && *f.region != RegionState::Open;
}

std::string RegionSentence(const Findings& f, Language language) {
    const bool en = English(language);
    // Open does not get here, because RegionNotOpen has excluded it; the default branch therefore
    // stands for Missing.
    switch (*f.region) {
    case RegionState::TooSmall:
        return RegionTooSmallSentence(language);
    case RegionState::Unusable:
        return RegionUnusableSentence(language, f.regionError);
    default: // Missing
        break;
    }
    if (!SettingsOk(f)) {
        // A player no record leads to (a portable one): what it needs, said as a list to check.
        return en ? "Winamp is running but has not started the plug-in: make sure " + Plugin() +
                        " is in its Plugins folder, choose it under " + PreferencesPage() +
                        " and press Play."
                  : "Winamp запущен, но не запустил плагин: проверьте, что " + Plugin() +
                        " лежит в его папке Plugins, выберите плагин в " + PreferencesPage() +
                        " и нажмите Play.";
    }
    // Its settings start the plug-in on play, but a running player reads them only at its start.
    return en ? "Winamp is running but has not started the plug-in: press Play, or start it "
                "under " +
                    PreferencesPage() +
                    " (a Winamp started before the plug-in was set up reads its settings only "
                    "when it starts again)."
              : "Winamp запущен, но не запустил плагин: нажмите Play или запустите плагин в " +
                    PreferencesPage() +
                    " (Winamp, запущенный до установки плагина, прочтёт свои настройки только "
                    "после перезапуска).";
}

bool LevelsStill(const Findings& f) {
    // Empty while the watch has not yet decided, and then the check passes.
    return f.levelsChange == false;
}

// The plug-in runs, but its player sends it nothing that changes.
std::string LevelsStillSentence(const Findings& f, Language language) {
    const bool en = English(language);
    // Levels can come from a host other than Winamp, so Winamp is named only when it was seen
    // running; a "no" and an unprobed state both get the neutral wording.
    if (f.playerRunning == true) {
        return en ? "Winamp is stopped, paused or playing silence: press Play in Winamp."
                  : "Winamp остановлен, стоит на паузе или играет тишину: нажмите в нём Play.";
    }
    return en ? "The player is stopped, paused or playing silence, or it has closed: press Play "
                "in it, or start it again."
              : "Проигрыватель остановлен, стоит на паузе, играет тишину или закрыт: нажмите в нём "
                "Play или запустите его снова.";
}

// One row of the table. `sentence` may be called only after `fails` returned true for the same
// findings, which is what makes its unchecked reads valid.
struct Check {
    Step step;
    bool (*fails)(const Findings&); // false when the finding was not probed
    std::string (*sentence)(const Findings&, Language);
};

// The row order decides what the user is told, with causes before their effects. A missing plug-in
// file also leaves the region missing; were RegionExists first, the user would be told to press
// Play instead of to install the file.
const Check Checks[] = {
    {Step::PlayerFolder, NoPlayerFolder, NoPlayerFolderSentence},
    {Step::PluginFile, PluginFileMissing, PluginFileMissingSentence},
    {Step::PluginChosen, NotChosen, NotChosenSentence},
    {Step::Autoexec, AutoexecOff, AutoexecOffSentence},
    {Step::PlayerRunning, PlayerNotRunning, PlayerNotRunningSentence},
    {Step::RegionExists, RegionNotOpen, RegionSentence},
    {Step::LevelsChange, LevelsStill, LevelsStillSentence},
};

// What arrives, in one sentence.
std::string Headline(const Findings& f, Language language) {
    const bool en = English(language);
    // With an open region, LevelsChange is the one check that can fail, so unchangedSeconds has
    // been set by then. An empty region equals none of the states and falls through to the last
    // headline.
    if (f.region == RegionState::Open) {
        const std::string held = Seconds(f.unchangedSeconds, language);
        return en ? "The levels have not changed for " + held + "."
                  : "Уровни не меняются уже " + held + ".";
    }
    if (f.region == RegionState::TooSmall || f.region == RegionState::Unusable) {
        return en ? "No levels: the plug-in cannot send them."
                  : "Уровней нет: плагин не может их передать.";
    }
    return en ? "No levels: the plug-in is not running." : "Уровней нет: плагин не запущен.";
}

} // namespace

void AddRegionFindings(const RegionWatch& watch, double nowMs, Findings& findings) {
    findings.region = watch.state();
    // Cleared first, so that findings used again keep no verdict from an earlier call.
    // unchangedSeconds may stay old, as it is read only when levelsChange is false.
    findings.levelsChange.reset();
    if (watch.state() != RegionState::Open) {
        return;
    }
    if (watch.Changing(nowMs)) {
        findings.levelsChange = true;
    } else if (watch.UnchangedMs(nowMs) >= UnchangedLimitMs) {
        // Between the last change and UnchangedLimitMs neither branch runs and levelsChange stays
        // empty: undecided, which Diagnose lets pass.
        findings.levelsChange = false;
        // The cast drops the fraction: 2999 ms is given as 2 s.
        findings.unchangedSeconds = static_cast<int>(watch.UnchangedMs(nowMs) / 1000);
    }
}

bool NeedsSettingsFindings(const Findings& findings) {
    // A region that was not probed is not equal to Open either, so it asks for the settings too.
    return findings.region != RegionState::Open;
}

Diagnosis Diagnose(const Findings& findings, Language language) {
    // Levels that arrive say that the plug-in runs, in Winamp or any other host: the player's
    // folder and settings have nothing to add (the player reads them only when it starts, and
    // writes the plug-in's only when its Preferences close; a portable one has no records).
    const bool arriving = findings.region == RegionState::Open;
    for (const Check& check : Checks) {
        // Compares the step's value, not the row's place, so Step must keep LevelsChange after the
        // checks that are to be skipped. With an open region and levels held for 12 s, the first
        // six rows are skipped and the seventh gives "The levels have not changed for 12 s."
        if (arriving && check.step < Step::LevelsChange) {
            continue;
        }
        if (check.fails(findings)) {
            return {check.step, Headline(findings, language), check.sentence(findings, language)};
        }
    }
    // Also reached when the findings were left empty, since unprobed checks do not fail. The
    // headline stays empty because Line() leaves it out when no step failed.
    return {std::nullopt, "",
            English(language) ? "All is well: the plug-in is sending levels."
                              : "Всё в порядке: плагин передаёт уровни."};
}

std::string StatusLine(const RegionWatch& watch, double nowMs, const Diagnosis& diagnosis,
                       Language language) {
    // The diagnosis is used as passed in and not made here, so the caller must have brought it up
    // to date before the watch asks for one.
    if (watch.NeedsDiagnosis(nowMs)) {
        return diagnosis.Line();
    }
    const bool en = English(language);
    if (watch.Changing(nowMs)) {
        return en ? "The plug-in is sending levels." : "Плагин передаёт уровни.";
    }
    // What remains is an open region whose levels are not changing but have not yet been still
    // long enough for a diagnosis.
    return en ? "Waiting for the levels to change." : "Ждём, когда уровни начнут меняться.";
}
