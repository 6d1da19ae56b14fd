#include "diagnosis.h"

#include "UTypes.h"

namespace {

bool English(Language language) {
    return language == Language::English;
}

std::string Seconds(int seconds, Language language) {
    return std::to_string(seconds) + (English(language) ? " s" : " с");
}

// ---- the checks, in their order -----------------------------------------------------------
// Steps 1 to 4 (the player's folder and settings) go before these once they are probed.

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
    const std::string name = SharedRegionName;
    switch (*f.region) {
    case RegionState::TooSmall:
        return TooSmallSentence(language);
    case RegionState::Unusable:
        return English(language)
                   ? "The name " + name +
                         " is held by something this program cannot read as the region (" +
                         f.regionError +
                         "): close the program that holds it, then start the plug-in again."
                   : "Имя " + name +
                         " занято тем, что эта программа не может прочитать как область (" +
                         f.regionError +
                         "): закройте программу, которая его держит, и запустите плагин снова.";
    default: // Missing
        return English(language)
                   ? "Winamp is running, but the plug-in is not: press Play with "
                     "visplugin_autoexec=1 in winamp.ini, or start the plug-in under Options > "
                     "Preferences > Plug-ins > Visualization."
                   : "Winamp запущен, а плагин нет: нажмите Play при visplugin_autoexec=1 в "
                     "winamp.ini или запустите плагин в Options > Preferences > Plug-ins > "
                     "Visualization.";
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
    {Step::PlayerRunning, PlayerNotRunning, PlayerNotRunningSentence},
    {Step::RegionExists, RegionNotOpen, RegionSentence},
    {Step::LevelsChange, LevelsStill, LevelsStillSentence},
};

} // namespace

std::string TooSmallSentence(Language language) {
    const std::string name = SharedRegionName;
    const std::string size = std::to_string(SharedRegionSize);
    return English(language)
               ? "Another program has made a region named " + name + " smaller than " + size +
                     " bytes, so the plug-in cannot use it: close that program, then start the "
                     "plug-in again."
               : "Другая программа создала область " + name + " меньше " + size +
                     " байт, и плагин не может ею пользоваться: закройте эту программу и "
                     "запустите плагин снова.";
}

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
    for (const Check& check : Checks) {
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
