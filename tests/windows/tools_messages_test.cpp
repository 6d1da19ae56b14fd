// The lines vishost, bandmon and bandview give where a user gets something wrong, tried as a
// new user would, under Wine: a folder given as a sound, an MP3 made by ffmpeg, an empty WAV, a
// sound given as the plug-in, a 64-bit DLL (a real one: Debian's zlib for x64), a text file
// named as a plug-in, paths that lead nowhere (named in full, with what to check), a player's
// folder that is none, the usage errors, /? for help, --seconds beyond the sound, bandmon's
// intervals, bandview's arguments. Each is one line that says what the file or the value is and
// what to do; an error is the whole output. And --version, against the version header.
#include "Quorvantis_vis2_version.h"
#include "sound_files.h"
#include "text.h"
#include "vishost_watch.h"

#include <winver.h>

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
    // {mp3} an MP3 made by ffmpeg (and {mp3wav} the WAV beside it that its hint names), {short}
    // a WAV of 0.3 s, {empty} an empty one, {cwd} the current folder.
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
        ASSERT_TRUE(WriteFileBytes(Path(L"{empty}"), std::string()));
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
        if (placeholder == L"{mp3wav}") {
            const std::wstring mp3 = Path(L"{mp3}");
            return mp3.substr(0, mp3.rfind(L'.')) + L".wav";
        }
        if (placeholder == L"{cwd}") {
            wchar_t folder[MAX_PATH] = L"";
            GetCurrentDirectoryW(MAX_PATH, folder);
            return folder;
        }
        const std::pair<const wchar_t*, const wchar_t*> files[] = {
            {L"{recorder}", L"vis_recorder.dll"}, {L"{x64}", L"vis_zlib64.dll"},
            {L"{text}", L"vis_text.dll"},         {L"{short}", L"короткий.wav"},
            {L"{empty}", L"пустой.wav"},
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
        for (const wchar_t* p : {L"{dir}", L"{plugin}", L"{recorder}", L"{x64}", L"{text}",
                                 L"{mp3wav}", L"{mp3}", L"{short}", L"{empty}", L"{cwd}"}) {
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
    // The conversion's command names the user's file.
    {"Mp3AsWav",
     L"vishost.exe",
     {L"{plugin}", L"--wav", L"{mp3}"},
     "vishost: {mp3}: an MP3 file (with an ID3 tag), not WAV; convert it with: ffmpeg -i \"{mp3}\" "
     "\"{mp3wav}\"",
     1,
     true},
    {"EmptyWav",
     L"vishost.exe",
     {L"{plugin}", L"--wav", L"{empty}"},
     "vishost: {empty}: an empty file (0 bytes); give a WAV file with sound in it",
     1,
     true},
    // A sound given where the plug-in goes: what the user meant.
    {"WavAsPlugin",
     L"vishost.exe",
     {L"{short}"},
     "vishost: {short}: a WAV file, not a DLL; did you mean --wav? vishost PLUGIN.dll --wav "
     "\"{short}\"",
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
    // Paths that lead nowhere: named in full, and what to check.
    {"MissingPlugin",
     L"vishost.exe",
     {L"{dir}\\нет такого.dll"},
     "vishost: {dir}\\нет такого.dll: no such file; check its name and folder",
     1,
     true},
    {"MissingWavGivenRelative",
     L"vishost.exe",
     {L"{plugin}", L"--wav", L"нет такого.wav"},
     "vishost: {cwd}\\нет такого.wav: no such file; check its name and folder",
     1,
     true},
    {"WavInAMissingFolder",
     L"vishost.exe",
     {L"{plugin}", L"--wav", L"{dir}\\нет папки\\звук.wav"},
     "vishost: {dir}\\нет папки\\звук.wav: no such folder as {dir}\\нет папки; check the path",
     1,
     true},
    {"MissingPluginsFolder",
     L"vishost.exe",
     {L"--plugins", L"{dir}\\нет папки"},
     "vishost: {dir}\\нет папки: no such folder; check the path: --plugins takes the folder a "
     "player lists its visualization plug-ins from (its Plugins folder)",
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
    // Help, also as Windows programs are asked for it.
    {"HelpAsWindowsAsksForIt",
     L"vishost.exe",
     {L"/?"},
     "usage: vishost PLUGIN.dll [OPTIONS]",
     0,
     false},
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
    {"BandmonHelpAsWindowsAsksForIt",
     L"bandmon.exe",
     {L"/?"},
     "usage: bandmon [--once] [--interval MS] [--wait MS] [--ansi] [--version]",
     0,
     false},
    // bandview's arguments, with its output redirected: the lines of the other tools.
    {"BandviewUnknownArgument",
     L"bandview.exe",
     {L"--loud"},
     "bandview: unknown argument --loud; see bandview --help",
     2,
     true},
    {"BandviewArgumentAfterDiagnose",
     L"bandview.exe",
     {L"--diagnose", L"--verbose"},
     "bandview: unknown argument --verbose; see bandview --help",
     2,
     true},
    {"BandviewHelpAsWindowsAsksForIt",
     L"bandview.exe",
     {L"/?"},
     "usage: bandview [--diagnose | --version | --help]",
     0,
     false},
};

INSTANTIATE_TEST_SUITE_P(Tools, ToolMessage, testing::ValuesIn(MessageCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the version ------------------------------------------------------------------------

// The version as the header has it in numbers, "3.0.0.0".
std::string HeaderVersion() {
    return std::to_string(QUORVANTIS_VERSION_MAJOR) + "." +
           std::to_string(QUORVANTIS_VERSION_MINOR) + "." +
           std::to_string(QUORVANTIS_VERSION_PATCH) + "." +
           std::to_string(QUORVANTIS_VERSION_TWEAK);
}

class ToolVersion : public testing::TestWithParam<const wchar_t*> {};

// "vishost (Quorvantis_vis2) 3.0.0.0": the tool, the product, the project's one version.
TEST_P(ToolVersion, IsTheProductsOne) {
    const std::wstring tool = GetParam();
    ChildProcess child = Start({Bin(tool + L".exe"), L"--version"});
    EXPECT_EQ(child.Wait(RunTimeoutMs), 0);
    EXPECT_EQ(child.Output(),
              Utf8FromWide(tool) + " (" QUORVANTIS_PRODUCT ") " + HeaderVersion() + "\n");
}

INSTANTIATE_TEST_SUITE_P(Tools, ToolVersion, testing::Values(L"vishost", L"bandmon", L"bandview"),
                         [](const auto& info) { return Utf8FromWide(info.param); });

// A string of bandview.exe's version block, in its one translation (English, Unicode).
std::string VersionString(const std::vector<char>& block, const wchar_t* name) {
    void* value = nullptr;
    UINT length = 0;
    const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    if (!VerQueryValueW(block.data(), key.c_str(), &value, &length) || length == 0) {
        return "(none)";
    }
    return Utf8FromWide(static_cast<const wchar_t*>(value));
}

// What Explorer shows of bandview.exe: the product's version, and the name its shortcut has.
TEST(BandviewVersionBlock, HoldsTheProductsVersionAndTheShortcutsName) {
    const std::wstring file = Bin(L"bandview.exe");
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
    ASSERT_GT(size, 0u) << "no version block";
    std::vector<char> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(file.c_str(), 0, size, block.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileVersionMS,
              static_cast<DWORD>(QUORVANTIS_VERSION_MAJOR << 16 | QUORVANTIS_VERSION_MINOR));
    EXPECT_EQ(fixed->dwFileVersionLS,
              static_cast<DWORD>(QUORVANTIS_VERSION_PATCH << 16 | QUORVANTIS_VERSION_TWEAK));
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
    EXPECT_EQ(VersionString(block, L"FileVersion"), HeaderVersion());
    EXPECT_EQ(VersionString(block, L"ProductVersion"), HeaderVersion());
    EXPECT_EQ(VersionString(block, L"ProductName"), "Quorvantis_vis2");
    EXPECT_EQ(VersionString(block, L"FileDescription"), "Quorvantis bands");
    EXPECT_EQ(VersionString(block, L"OriginalFilename"), "bandview.exe");
}

} // namespace
