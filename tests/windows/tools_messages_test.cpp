// The lines vishost and bandmon give where a user gets something wrong, tried as a new user
// would, under Wine: a folder given as a sound, an MP3 made by ffmpeg, a 64-bit DLL (a real one:
// Debian's zlib for x64), a text file named as a plug-in, a plug-in path that leads nowhere, a
// player's folder that is none, the usage errors, --seconds beyond the sound, bandmon's
// intervals. Each is one line that says what the file or the value is and what to do; an error
// is the whole output.
#include "sound_files.h"
#include "text.h"
#include "vishost_watch.h"

#include <cwchar>
#include <string>
#include <utility>
#include <vector>

namespace {

using testfiles::TempFolder;
using testfiles::WriteFileBytes;

struct MessageCase {
    const char* name;
    const wchar_t* program; // beside the test
    // The arguments; in them {dir} is a folder of the test's own, {plugin} our DLL, {recorder}
    // the recording plug-in, {x64} a 64-bit DLL and {text} a text file, both named vis_*.dll,
    // {mp3} an MP3 made by ffmpeg, {short} a WAV of 0.3 s.
    std::vector<const wchar_t*> args;
    const char* line; // the same placeholders, in UTF-8
    int exitCode;
    // The line is the whole output (an error); else one of its lines.
    bool whole;
};

class ToolMessage : public testing::TestWithParam<MessageCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(CopyFileW(Bin(L"test_plugins\\recording_plugin.dll").c_str(),
                              Path(L"{recorder}").c_str(), FALSE));
        ASSERT_TRUE(
            CopyFileW(Bin(L"test_plugins\\zlib1_x64.dll").c_str(), Path(L"{x64}").c_str(), FALSE));
        ASSERT_TRUE(WriteFileBytes(Path(L"{text}"), std::string("not a program\n")));
        ASSERT_TRUE(WriteFileBytes(Path(L"{short}"), ToneWavAt(1000, 44100 * 3 / 10)));
    }

    std::wstring Path(const std::wstring& placeholder) const {
        if (placeholder == L"{dir}") {
            return dir.path().wstring();
        }
        if (placeholder == L"{plugin}") {
            return Plugin();
        }
        if (placeholder == L"{mp3}") {
            return SoundFilePath(SoundFileNamed("FfmpegMp3").file);
        }
        const std::pair<const wchar_t*, const wchar_t*> files[] = {
            {L"{recorder}", L"vis_recorder.dll"},
            {L"{x64}", L"vis_zlib64.dll"},
            {L"{text}", L"vis_text.dll"},
            {L"{short}", L"короткий.wav"},
        };
        for (const auto& [name, file] : files) {
            if (placeholder == name) {
                return (dir / file).wstring();
            }
        }
        return placeholder;
    }

    // `text` with every placeholder replaced by its path.
    std::wstring Expand(std::wstring text) const {
        for (const wchar_t* p :
             {L"{dir}", L"{plugin}", L"{recorder}", L"{x64}", L"{text}", L"{mp3}", L"{short}"}) {
            for (std::size_t at; (at = text.find(p)) != std::wstring::npos;) {
                text.replace(at, std::wcslen(p), Path(p));
            }
        }
        return text;
    }

    TempFolder dir{L"Сообщения с пробелами"};
};

TEST_P(ToolMessage, IsOneLineThatSaysWhatToDo) {
    const MessageCase& c = GetParam();
    std::vector<std::wstring> args = {Bin(c.program)};
    for (const wchar_t* a : c.args) {
        args.push_back(Expand(a));
    }
    ChildProcess tool = Start(args);
    EXPECT_EQ(tool.Wait(RunTimeoutMs), c.exitCode);
    const std::string out = tool.Output();
    const std::string line = Utf8FromWide(Expand(WideFromUtf8(c.line))) + "\n";
    if (c.whole) {
        EXPECT_EQ(out, line);
    } else {
        EXPECT_NE(out.find(line), std::string::npos) << out;
    }
}

#define SEE_HELP "; see vishost --help"

const MessageCase MessageCases[] = {
    // Files that are not what they are given as.
    {"FolderAsWav",
     L"vishost.exe",
     {L"{plugin}", L"--wav", L"{dir}"},
     "vishost: {dir}: a folder, not a sound file; give --wav a WAV file",
     1,
     true},
    {"Mp3AsWav",
     L"vishost.exe",
     {L"{plugin}", L"--wav", L"{mp3}"},
     "vishost: {mp3}: an MP3 file (with an ID3 tag), not WAV; convert it with: ffmpeg -i in.mp3 "
     "out.wav",
     1,
     true},
    {"SixtyFourBitDll",
     L"vishost.exe",
     {L"{x64}"},
     "vishost: {x64}: a 64-bit DLL (x64): a 32-bit player cannot load it; use the plug-in's "
     "32-bit build",
     1,
     true},
    {"TextAsDll",
     L"vishost.exe",
     {L"{text}"},
     "vishost: {text}: not a DLL: no Windows program header (MZ) at its start",
     1,
     true},
    {"MissingPlugin",
     L"vishost.exe",
     {L"{dir}\\нет такого.dll"},
     "vishost: {dir}\\нет такого.dll: no such file; give the path of a visualization plug-in's "
     "DLL",
     1,
     true},
    {"MissingPlayerFolder",
     L"vishost.exe",
     {L"--player", L"{dir}\\Winamp"},
     "vishost: {dir}\\Winamp: no such folder; give the folder Winamp is installed in (with "
     "Winamp.exe)",
     1,
     true},
    {"PlayerFolderWithoutWinamp",
     L"vishost.exe",
     {L"--player", L"{dir}"},
     "vishost: {dir}: no Winamp.exe in it; give the folder Winamp is installed in (with "
     "Winamp.exe)",
     1,
     true},
    // Usage errors: one line each, and where the usage is.
    {"UnknownOption",
     L"vishost.exe",
     {L"{plugin}", L"--loud"},
     "vishost: unknown option --loud" SEE_HELP,
     2,
     true},
    {"NoPlugin",
     L"vishost.exe",
     {},
     "vishost: no plug-in given: give PLUGIN.dll, --plugins FOLDER or --player FOLDER" SEE_HELP,
     2,
     true},
    {"MissingValue",
     L"vishost.exe",
     {L"{plugin}", L"--seconds"},
     "vishost: --seconds needs a value" SEE_HELP,
     2,
     true},
    {"BadSeconds",
     L"vishost.exe",
     {L"{plugin}", L"--seconds", L"0"},
     "vishost: --seconds 0: give a number of seconds above 0" SEE_HELP,
     2,
     true},
    {"BadPause",
     L"vishost.exe",
     {L"{plugin}", L"--pause", L"2"},
     "vishost: --pause 2: give AT:FOR, the seconds to pause at (0 or more) and for (above 0), "
     "e.g. 2:1.5" SEE_HELP,
     2,
     true},
    {"UnknownProfile",
     L"vishost.exe",
     {L"{plugin}", L"--profile", L"bass"},
     "vishost: --profile bass: no such profile; give one of winamp, timer, wrapper, "
     "decoder" SEE_HELP,
     2,
     true},
    {"PickWithoutFolder",
     L"vishost.exe",
     {L"{plugin}", L"--pick", L"1"},
     "vishost: --pick picks from the list of --plugins FOLDER" SEE_HELP,
     2,
     true},
    {"PlaylistInAnotherProfile",
     L"vishost.exe",
     {L"{plugin}", L"--profile", L"timer", L"--wav", L"{short}", L"--wav", L"{short}"},
     "vishost: the timer profile plays one sound: several --wav, --pause, --config-at and "
     "--stopped are the winamp profile's" SEE_HELP,
     2,
     true},
    {"BadTick",
     L"vishost.exe",
     {L"{plugin}", L"--tick", L"0"},
     "vishost: --tick 0: give the system timer's tick in ms, above 0 and at most 100 (15.625 "
     "on a stock Windows)" SEE_HELP,
     2,
     true},
    {"TickInAProfileWithoutSleeps",
     L"vishost.exe",
     {L"{plugin}", L"--profile", L"decoder", L"--tick", L"15.625"},
     "vishost: the decoder profile sleeps no delayMs between renders: --tick is the winamp and "
     "wrapper profiles'" SEE_HELP,
     2,
     true},
    {"PauseAfterTheEnd",
     L"vishost.exe",
     {L"{plugin}", L"--wav", L"{short}", L"--pause", L"5:1"},
     "vishost: --pause 5: the playlist plays 0.30 s; give a time within it",
     2,
     true},
    // Not an error: said, and played.
    {"SecondsBeyondTheSound",
     L"vishost.exe",
     {L"{recorder}", L"--wav", L"{short}", L"--seconds", L"60"},
     "vishost: --seconds 60: the sound is only 0.30 s long; it plays to its end",
     0,
     false},
    // bandmon's values.
    {"BandmonIntervalZero",
     L"bandmon.exe",
     {L"--interval", L"0"},
     "bandmon: --interval 0: give the milliseconds between readings, 1 to 10000; see bandmon "
     "--help",
     2,
     true},
    {"BandmonWaitWithoutValue",
     L"bandmon.exe",
     {L"--wait"},
     "bandmon: --wait needs a value: give the milliseconds to wait for the region, 0 to "
     "600000; see bandmon --help",
     2,
     true},
    {"BandmonUnknownArgument",
     L"bandmon.exe",
     {L"--loud"},
     "bandmon: unknown argument --loud; see bandmon --help",
     2,
     true},
};

INSTANTIATE_TEST_SUITE_P(Tools, ToolMessage, testing::ValuesIn(MessageCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
