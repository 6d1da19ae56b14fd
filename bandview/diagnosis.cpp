#include "diagnosis.h"

#include "UTypes.h"

#include <iterator>

namespace {

bool English(Language language) {
    return language == Language::English;
}

std::string Seconds(int seconds, Language language) {
    return std::to_string(seconds) + (English(language) ? " s" : " с");
}

// The settings code's UTF-16 as UTF-8.
std::string Utf8(std::u16string_view text) {
    std::string out(3 * text.size() + 1, '\0');
    out.resize(Utf8OfText(text, out.data(), out.size()));
    return out;
}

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
    return length == 0 ? std::string() : " " + Utf8({text, length}) + ".";
}

// What the settings say of the player's choice, on `reason`, naming this plug-in as the one to
// choose.
std::string ChoiceSentence(const Findings& f, std::uint8_t reason, Language language) {
    char16_t text[4 * PlayerPathCapacity];
    const std::size_t length = DescribePlayerChoice(*f.settings, *f.choice, reason, PluginFileName,
                                                    text, std::size(text), language);
    return Utf8({text, length}) + SettingsNote(*f.settings, language);
}

// ---- the checks, in their order -----------------------------------------------------------

bool NoPlayerFolder(const Findings& f) {
    return f.player.has_value() && (f.player->record == PlayerRecord::None || !f.player->hasPlayer);
}

std::string NoPlayerFolderSentence(const Findings& f, Language language) {
    const bool en = English(language);
    const std::string key = "HKCU\\" + Utf8(WinampKeyPath);
    const std::string uninstall = Utf8(UninstallStringName) + (en ? " under " : " в ") + "HKLM\\" +
                                  Utf8(WinampUninstallKeyPath);
    const std::string program = Utf8(PlayerProgramName);
    if (f.player->record == PlayerRecord::None) {
        return en ? "No Winamp found: neither " + key + " nor " + uninstall +
                        " names its folder; install Winamp, then the plug-in."
                  : "Winamp не найден: ни " + key + ", ни " + uninstall +
                        " не называют его папку; установите Winamp, затем плагин.";
    }
    const std::string record = f.player->record == PlayerRecord::WinampKey ? key : uninstall;
    const std::string folder = Utf8(f.player->folder.View());
    return en ? record + " names " + folder + ", but " + program +
                    " is not there: install Winamp again (its installer records its folder "
                    "anew), then the plug-in."
              : record + " указывает на папку " + folder + ", но " + program +
                    " там нет: установите Winamp заново (его установщик запишет папку заново), "
                    "затем плагин.";
}

bool SettingsOk(const Findings& f) {
    return f.settings.has_value() && f.settings->result == SettingsResult::Ok;
}

bool PluginFileMissing(const Findings& f) {
    return f.settings.has_value() && (!SettingsOk(f) || f.pluginFileThere == false);
}

std::string PluginFileMissingSentence(const Findings& f, Language language) {
    const bool en = English(language);
    const PlayerSettings& s = *f.settings;
    if (!SettingsOk(f)) {
        char16_t text[2 * PlayerPathCapacity + 200];
        const std::size_t length = DescribeSettingsResult(s, text, std::size(text), language);
        const std::string problem = Utf8({text, length});
        return en ? "Winamp's settings cannot be read (" + problem +
                        "): correct that file, then run the plug-in's installer again."
                  : "Настройки Winamp не прочитать (" + problem +
                        "): исправьте этот файл и запустите установщик плагина снова.";
    }
    const std::string folder = Utf8(s.visFolder.path.View());
    const std::string ini = Utf8(s.winampIni.path.View());
    return (en ? Plugin() + " is not in " + folder +
                     ", where Winamp looks for visualization plug-ins (VISDir in " + ini +
                     "): run the plug-in's installer, or copy the file there."
               : Plugin() + " нет в папке " + folder +
                     ", где Winamp ищет плагины визуализации (VISDir в " + ini +
                     "): запустите установщик плагина или скопируйте файл туда.") +
           SettingsNote(s, language);
}

bool ChoiceKnown(const Findings& f) {
    return SettingsOk(f) && f.choice.has_value();
}

bool NotChosen(const Findings& f) {
    if (!ChoiceKnown(f)) {
        return false;
    }
    return !SameAsciiFileName(f.settings->visPluginName.value.View(), PluginFileName) ||
           f.choice->module != 0; // the plug-in's only module
}

std::string NotChosenSentence(const Findings& f, Language language) {
    const bool en = English(language);
    const PlayerSettings& s = *f.settings;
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
    return what +
           (en ? ": choose " + Plugin() + " under " + PreferencesPage() +
                     ", or, with Winamp closed, set visplugin_name=" + Plugin() +
                     " and visplugin_num=0 there."
               : ": выберите " + Plugin() + " в " + PreferencesPage() +
                     " или, закрыв Winamp, задайте там visplugin_name=" + Plugin() +
                     " и visplugin_num=0.") +
           SettingsNote(s, language);
}

bool AutoexecOff(const Findings& f) {
    return ChoiceKnown(f) && (f.choice->reasons & StartsNothing::AutoexecOff) != 0;
}

std::string AutoexecOffSentence(const Findings& f, Language language) {
    return ChoiceSentence(f, StartsNothing::AutoexecOff, language);
}

bool PlayerNotRunning(const Findings& f) {
    return f.playerRunning == false;
}

std::string PlayerNotRunningSentence(const Findings&, Language language) {
    const std::string cls = PlayerWindowClass;
    return English(language) ? "Winamp is not running (no window of class \"" + cls +
                                   "\"): start Winamp.exe and play some music."
                             : "Winamp не запущен (нет окна класса \"" + cls +
                                   "\"): запустите Winamp.exe и включите музыку.";
}

bool RegionNotOpen(const Findings& f) {
    return f.region.has_value() && *f.region != RegionState::Open;
}

std::string RegionSentence(const Findings& f, Language language) {
    switch (*f.region) {
    case RegionState::TooSmall:
        return RegionTooSmallSentence(language);
    case RegionState::Unusable:
        return RegionUnusableSentence(language, f.regionError);
    default: // Missing
        return English(language)
                   ? "Winamp is running, but the plug-in is not: press Play with "
                     "visplugin_autoexec=1 in winamp.ini, or start the plug-in under " +
                         PreferencesPage() + "."
                   : "Winamp запущен, а плагин нет: нажмите Play при visplugin_autoexec=1 в "
                     "winamp.ini или запустите плагин в " +
                         PreferencesPage() + ".";
    }
}

bool LevelsStill(const Findings& f) {
    return f.levelsChange == false;
}

std::string LevelsStillSentence(const Findings& f, Language language) {
    const std::string held = Seconds(f.unchangedSeconds, language);
    return English(language)
               ? "The levels have not changed for " + held +
                     ": Winamp is stopped, paused or playing silence; press Play in Winamp."
               : "Уровни не менялись " + held +
                     ": Winamp остановлен, на паузе или играет тишину; нажмите Play в Winamp.";
}

struct Check {
    Step step;
    bool (*fails)(const Findings&); // false when the finding was not probed
    std::string (*sentence)(const Findings&, Language);
};

const Check Checks[] = {
    {Step::PlayerFolder, NoPlayerFolder, NoPlayerFolderSentence},
    {Step::PluginFile, PluginFileMissing, PluginFileMissingSentence},
    {Step::PluginChosen, NotChosen, NotChosenSentence},
    {Step::Autoexec, AutoexecOff, AutoexecOffSentence},
    {Step::PlayerRunning, PlayerNotRunning, PlayerNotRunningSentence},
    {Step::RegionExists, RegionNotOpen, RegionSentence},
    {Step::LevelsChange, LevelsStill, LevelsStillSentence},
};

} // namespace

void AddRegionFindings(const RegionWatch& watch, double nowMs, Findings& findings) {
    findings.region = watch.state();
    findings.levelsChange.reset();
    if (watch.state() != RegionState::Open) {
        return;
    }
    if (watch.Changing(nowMs)) {
        findings.levelsChange = true;
    } else if (watch.UnchangedMs(nowMs) >= UnchangedLimitMs) {
        findings.levelsChange = false;
        findings.unchangedSeconds = static_cast<int>(watch.UnchangedMs(nowMs) / 1000);
    }
}

Diagnosis Diagnose(const Findings& findings, Language language) {
    const bool pluginRuns = findings.playerRunning == true &&
                            findings.region == RegionState::Open && findings.levelsChange == true;
    for (const Check& check : Checks) {
        if (pluginRuns && check.step < Step::PlayerRunning) {
            continue;
        }
        if (check.fails(findings)) {
            return {check.step, check.sentence(findings, language)};
        }
    }
    return {std::nullopt, English(language)
                              ? "All is well: the plug-in publishes changing levels in " +
                                    std::string(SharedRegionName) + "."
                              : "Всё в порядке: плагин публикует меняющиеся уровни в " +
                                    std::string(SharedRegionName) + "."};
}

std::string StatusLine(const RegionWatch& watch, double nowMs, const Diagnosis& diagnosis,
                       Language language) {
    const bool en = English(language);
    std::string line = std::string(SharedRegionName) + ": ";
    switch (watch.state()) {
    case RegionState::Open:
        if (watch.Changing(nowMs)) {
            line += en ? "open, levels changing" : "открыта, уровни меняются";
        } else {
            const std::string held =
                Seconds(static_cast<int>(watch.UnchangedMs(nowMs) / 1000), language);
            line +=
                en ? "open, levels unchanged for " + held : "открыта, уровни не менялись " + held;
        }
        break;
    case RegionState::Missing:
        line += en ? "not there" : "нет";
        break;
    case RegionState::TooSmall:
        line += en ? "smaller than " + std::to_string(SharedRegionSize) + " bytes"
                   : "меньше " + std::to_string(SharedRegionSize) + " байт";
        break;
    case RegionState::Unusable:
        line += en ? "cannot be read" : "не читается";
        break;
    }
    if (watch.NeedsDiagnosis(nowMs)) {
        line += ". " + diagnosis.sentence;
    }
    return line;
}
