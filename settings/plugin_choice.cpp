/*
 * Turns resolved player settings into the plug-in that starts on play, and words each obstacle as
 * a sentence in English or Russian. ChoosePlayerPlugin goes first: it builds the plug-in's path,
 * asks the caller's callback for the file and gathers the obstacles as bits. FirstReason narrows
 * those bits to one, and DescribePlayerChoice writes the sentence for that bit from the same
 * settings and choice. Nothing is kept between calls, so the caller must pass a matching pair.
 */
#include "plugin_choice.h"

#include "sentence.h"

namespace {

// The quotation marks are part of the text, and the Russian sentences use the same English label.
constexpr std::u16string_view AutoexecBox = u"\"Autoexecute visualization plug-in on play\"";

// `name` in the folder `folder` as the player has it (relative), joined as PathCombine joins
// them, for the sentences; cut where it does not fit.
void JoinGiven(std::u16string_view folder, std::u16string_view name, PlayerText& out) {
    // A part that does not fit is left out whole, because Append changes nothing when it fails;
    // its results are not needed for a text that is only shown.
    out.Clear();
    out.Append(folder);
    // "vis" and "a.dll" give "vis\a.dll", while "vis\" or "vis/" gets no second separator. An
    // empty folder adds none either, since a leading one would turn the name into a root-relative
    // path.
    if (out.length > 0 && out.text[out.length - 1] != u'\\' && out.text[out.length - 1] != u'/') {
        out.Append(u"\\");
    }
    out.Append(name);
}

// What visplugin_autoexec is in the file, or for want of it, in parentheses' words.
void AutoexecSetting(Sentence& line, const PlayerSettings& s, bool en) {
    const std::u16string_view ini = s.winampIni.path.View();
    const PlayerByteSetting& autoexec = s.visPluginAutoexec;
    if (!autoexec.present) {
        line << (en ? u"no visplugin_autoexec in " : u"в ") << ini
             << (en ? u", and Winamp's default is 0"
                    : u" нет visplugin_autoexec, а по умолчанию у Winamp 0");
    } else {
        line << "visplugin_autoexec=" << static_cast<std::int64_t>(autoexec.given)
             << (en ? u" in " : u" в ") << ini;
        // This sentence is told only when the kept byte is 0, so a number other than 0 here is a
        // multiple of 256, such as 256 or 512. Without the explanation the reader would see a
        // setting that looks switched on.
        if (autoexec.given != 0) {
            line << (en ? u", which Winamp keeps in one byte: 0"
                        : u", а Winamp хранит его в одном байте: 0");
        }
    }
}

} // namespace

// Sets every field before the first early return, so `out` may hold an older choice. Autoexec
// being off does not end the checks: with a missing file as well, reasons is 1 | 8 = 9. The path
// is usable only when neither NoPluginChosen nor PluginPathTooLong is set.
void ChoosePlayerPlugin(const PlayerSettings& s, FileExists exists, void* context,
                        PlayerChoice& out) {
    out.file.path.Clear();
    out.file.relative = false;
    out.file.given.Clear();
    out.module = s.visPluginNum.value;
    out.reasons = s.visPluginAutoexec.value == 0 ? StartsNothing::AutoexecOff : 0;
    const std::u16string_view name = s.visPluginName.value.View();
    if (!s.visPluginName.present || name.empty()) {
        out.reasons |= StartsNothing::NoPluginChosen;
        return;
    }
    // The vis folder of settings that are Ok is a full path, so NotFull cannot come back and a
    // failure here means the joined path is too long.
    if (FullPlayerPath(s.visFolder.path.View(), name, out.file.path) != PathResult::Done) {
        out.reasons |= StartsNothing::PluginPathTooLong;
        return;
    }
    // A full path in visplugin_name does not depend on the vis folder, so a relative VISDir then
    // no longer matters.
    out.file.relative = s.visFolder.relative && !IsFullPlayerPath(name);
    if (out.file.relative) {
        JoinGiven(s.visFolder.given.View(), name, out.file.given);
    }
    if (!exists(context, out.file.path.text)) {
        out.reasons |= StartsNothing::PluginFileMissing;
    }
}

std::uint8_t FirstReason(std::uint8_t reasons) {
    // Keeps the lowest bit set: 10 (binary 1010) gives 2, NoPluginChosen, and 0 stays 0. The order
    // of the StartsNothing values is therefore the order in which reasons are told; a new reason
    // takes its rank from its bit.
    return static_cast<std::uint8_t>(reasons & (0u - reasons));
}

// `reason` must be a single bit or 0: several bits together match no case and would get the words
// meant for 0. `choice` is read only for PluginFileMissing.
std::size_t DescribePlayerChoice(const PlayerSettings& s, const PlayerChoice& choice,
                                 std::uint8_t reason, std::u16string_view suggested, char16_t* text,
                                 std::size_t capacity, Language language) {
    const bool en = language == Language::English;
    const std::u16string_view ini = s.winampIni.path.View();
    const std::u16string_view name = s.visPluginName.value.View();
    const std::u16string_view page = PreferencesVisualizationPage;
    Sentence line(text, capacity);
    if (!s.winampIniRead &&
        (reason == StartsNothing::AutoexecOff || reason == StartsNothing::NoPluginChosen)) {
        // No file to set anything in: the player makes it at its first start, with its defaults,
        // which start nothing; the plug-in's installer makes it with the plug-in chosen.
        line << (en ? u"Winamp starts no visualization plug-in on play ("
                    : u"Winamp не запускает плагин визуализации при проигрывании (")
             << ini
             << (en ? u" is not there yet: Winamp makes it when it first runs, with none chosen): "
                      u"run the plug-in's installer, which makes it, or start Winamp, choose "
                    : u" ещё нет: Winamp создаёт этот файл при первом запуске, и плагин в нём не "
                      u"выбран): запустите установщик плагина, который создаст этот файл, или "
                      u"запустите Winamp, выберите ");
        if (suggested.empty()) {
            line << (en ? u"a plug-in" : u"плагин");
        } else {
            line << suggested;
        }
        line << (en ? u" under " : u" в ") << page
             << (en ? u" and tick " : u" и поставьте отметку ") << AutoexecBox << u".";
        return line.length();
    }
    switch (reason) {
    case StartsNothing::AutoexecOff:
        line << (en ? u"Winamp starts no visualization plug-in on play ("
                    : u"Winamp не запускает плагин визуализации при проигрывании (");
        // Writes inside the open parenthesis, which the next piece closes, so it must not end the
        // sentence itself.
        AutoexecSetting(line, s, en);
        line << (en ? u"): tick " : u"): поставьте отметку ") << AutoexecBox
             << (en ? u" under " : u" в ") << page
             << (en ? u", or, with Winamp closed, set visplugin_autoexec=1 there."
                    : u" или закройте Winamp и задайте в этом файле visplugin_autoexec=1.");
        break;
    case StartsNothing::NoPluginChosen:
        line << (en ? u"No visualization plug-in is chosen in " : u"В ") << ini
             << (en ? u" (visplugin_name is not set)"
                    : u" не выбран плагин визуализации (visplugin_name не задан)");
        if (suggested.empty()) {
            line << (en ? u": choose one under " : u": выберите его в ") << page
                 << (en ? u", or run the plug-in's installer."
                        : u" или запустите установщик плагина.");
        } else {
            // The module number is given along with the name, because a number left from another
            // plug-in would pick a module by that index in the new file.
            line << (en ? u": choose " : u": выберите ") << suggested << (en ? u" under " : u" в ")
                 << page
                 << (en ? u", or, with Winamp closed, set visplugin_name="
                        : u" или закройте Winamp и задайте в этом файле visplugin_name=")
                 << suggested << (en ? u" and visplugin_num=0 there." : u" и visplugin_num=0.");
        }
        break;
    // Names the folder and the file name separately, as there is no joined path to show. The limit
    // printed is 260 - 1 = 259.
    case StartsNothing::PluginPathTooLong:
        line << (en ? u"The vis folder " : u"Папка плагинов визуализации ")
             << s.visFolder.path.View() << (en ? u" and visplugin_name=" : u" и visplugin_name=")
             << name << (en ? u" in " : u" в ") << ini
             << (en ? u" make more than " : u" дают больше ")
             << static_cast<std::int64_t>(PlayerPathMaxLength)
             << (en ? u" characters, a path Winamp cannot load: give VISDir a shorter folder, or "
                      u"the plug-in a shorter name."
                    : u" символов, а такой путь Winamp загрузить не может: задайте в VISDir папку "
                      u"покороче или дайте плагину имя короче.");
        break;
    case StartsNothing::PluginFileMissing:
        line << (en ? u"" : u"Файла ") << choice.file.path.View()
             << (en ? u" is not there, though visplugin_name in "
                    : u" нет, хотя его называет visplugin_name в ")
             << ini
             << (en ? u" names it: install the plug-in there, or choose another under "
                    : u": установите плагин туда или выберите другой в ")
             << page << ".";
        break;
    // Reached with 0. The words start in lower case and have no full stop, since they finish a
    // line the caller has begun.
    default:
        line << (en ? u"visplugin_name and visplugin_num in "
                    : u"его выбирают visplugin_name и visplugin_num в ")
             << ini << (en ? u" choose it; choose another under " : u"; другой можно выбрать в ")
             << page;
        break;
    }
    return line.length();
}
