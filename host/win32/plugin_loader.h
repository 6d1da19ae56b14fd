// A visualization plug-in loaded as a player loads it: the DLL by its path, its one export,
// the header and the modules, with the checks a player makes before it uses any of them.
#pragma once

#include "wa2Vis2Unit.h"

#include <string>
#include <vector>

// How the header's version is checked.
enum class HeaderCheck {
    Strict,   // it must be VisHeaderVersion: the tests and the benchmark load only this interface
    AsWinamp, // Winamp 5.x checks no version: another one is only a warning()
};

class VisPlugin {
public:
    // getModule is asked for 0, 1, 2, ... until it returns NULL, as a player lists the
    // modules; a plug-in that never returns NULL is cut off here.
    static constexpr int MaxModules = 64;

    VisPlugin() = default;
    ~VisPlugin() { Unload(); }
    VisPlugin(const VisPlugin&) = delete;
    VisPlugin& operator=(const VisPlugin&) = delete;
    VisPlugin(VisPlugin&& other) noexcept { *this = std::move(other); }
    VisPlugin& operator=(VisPlugin&& other) noexcept;

    // LoadLibraryW of the path made full (a bare name is never looked for in the system's
    // folders), then in order: the export winampVisGetHeader, a header from it (called with
    // `mainWindow`, as Winamp 5.x passes its main window; a getter of no argument ignores it),
    // the header version as `check` says, a getModule, a module 0. On failure returns false,
    // holds nothing, and sets `reason` to one line (without the path) saying what is wrong and,
    // where it can, what to do:
    //   "no such file; check its name and folder" (OpenErrorText), "a folder, not a DLL",
    //   "a WAV file, not a DLL" (or another sound format: soundFile() then says so),
    //   "not a DLL: ...", "a 64-bit DLL (x64): ..." (the file's own header tells: no program,
    //   a 16-bit one, one for another processor),
    //   "cannot load: Windows error 126 (...)" and the system's other words for a load failure,
    //   "not a visualization plug-in: no export winampVisGetHeader" (or NULL header, another
    //   header version where it is checked, no getModule, no module 0).
    bool Load(const std::wstring& path, std::string& reason,
              HeaderCheck check = HeaderCheck::Strict, HWND mainWindow = nullptr);
    // Lets go of the DLL (FreeLibrary); the records are gone with it.
    void Unload();

    bool loaded() const { return dll_ != nullptr; }
    HMODULE dll() const { return dll_; }
    VisHeaderGetter getHeader() const { return getHeader_; }
    winampVisHeader* header() const { return header_; }
    // getModule(0), getModule(1), ... up to the first NULL; never empty once loaded.
    const std::vector<winampVisModule*>& modules() const { return modules_; }
    // Under HeaderCheck::AsWinamp, what a player lets pass: "header version 0x100, not 0x101";
    // empty otherwise.
    const std::string& warning() const { return warning_; }
    // Whether the last Load failed on a sound file: what a user who meant --wav gave.
    bool soundFile() const { return soundFile_; }

private:
    HMODULE dll_ = nullptr;
    VisHeaderGetter getHeader_ = nullptr;
    winampVisHeader* header_ = nullptr;
    std::vector<winampVisModule*> modules_;
    std::string warning_;
    bool soundFile_ = false;
};

// What follows a plug-in's description in a list where `warning` (VisPlugin::warning()) is
// not empty: " (warning: ...; Winamp does not check it)"; "" where it is.
std::string WarningNote(const std::string& warning);

// A header's or module's description as UTF-8 (the plug-in writes it in the ANSI code page);
// "(none)" when it is NULL.
std::string DescriptionText(const char* description);
