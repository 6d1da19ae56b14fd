/*
 * Loads a visualization DLL, checks its header and collects its modules, or puts the reason for
 * failure into words. Load first drops what was held, then keeps either a complete plug-in or
 * nothing, since each failed check after loading ends in Unload. When Windows refuses the DLL,
 * WhyNotLoaded looks at the file itself before falling back on the system's error text. The header
 * and module pointers come from the DLL, so they may be used only while it stays loaded.
 */
#include "plugin_loader.h"

#include "file_byte_source.h"
#include "file_signatures.h"
#include "open_error.h"
#include "program_folder.h"
#include "text.h"

#include <cstdio>
#include <utility>

namespace {

// Winamp 5.x calls the export with its main window; the interface's own type takes nothing.
using VisHeaderGetterOfPlayer = winampVisHeader* (*)(HWND mainWindow);

// Why LoadLibraryW failed with `error`, from the file itself where it tells more than the
// system's words: Windows answers a 64-bit DLL, or a text file, with error 193 and a text that
// has "%1" where the file's name would go.
std::string WhyNotLoaded(const std::wstring& path, DWORD error, bool& soundFile) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // Only a missing file or folder is settled here; if the attributes cannot be read for another
    // reason, the checks below still run.
    if (attributes == INVALID_FILE_ATTRIBUTES &&
        (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND)) {
        return OpenErrorText(path, GetLastError());
    }
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return "a folder, not a DLL";
    }
    std::string ignored;
    // If the file cannot be opened, its own error is dropped and the loader's error is reported
    // below.
    if (std::unique_ptr<FileByteSource> file = FileByteSource::Open(path, ignored)) {
        std::uint8_t head[SignatureBytes];
        const std::size_t size = file->ReadAt(0, head, sizeof head);
        const ProgramImage image = ReadProgramImage(head, size);
        const char* machine = MachineName(image.machine);
        char text[200];
        switch (image.kind) {
        case ImageKind::NotAProgram:
            // The sound check comes only after the program check has failed; a match also sets the
            // flag that soundFile() returns.
            if (const SoundFormat* sound = SoundFileFormat(head, size)) {
                soundFile = true;
                return std::string(sound->name) + ", not a DLL";
            }
            return "not a DLL: no Windows program header (MZ) at its start";
        case ImageKind::NotPortable:
            return "not a 32-bit DLL: a 16-bit Windows or a DOS program";
        case ImageKind::OtherMachine:
            if (image.is64Bit) {
                std::snprintf(text, sizeof text,
                              "a 64-bit DLL (%s): a 32-bit player cannot load it; use the "
                              "plug-in's 32-bit build",
                              machine != nullptr ? machine : "machine unknown");
            } else {
                std::snprintf(text, sizeof text,
                              "a DLL for %s, not x86: a 32-bit x86 player cannot load it; use "
                              "the plug-in's x86 build",
                              machine != nullptr ? machine : "another processor");
            }
            return text;
        // The file's header does not explain the failure here, so the system's error has to.
        case ImageKind::X86:
        case ImageKind::Unknown:
            break;
        }
    }
    std::string words = WindowsErrorText(error);
    // Every "%1" is replaced; the loop ends because the new words contain none.
    for (std::size_t at; (at = words.find("%1")) != std::string::npos;) {
        words.replace(at, 2, "the file");
    }
    if (error == ERROR_MOD_NOT_FOUND) {
        return "cannot load: a DLL it needs is not there: " + words;
    }
    return "cannot load: " + words;
}

} // namespace

VisPlugin& VisPlugin::operator=(VisPlugin&& other) noexcept {
    if (this != &other) {
        // This object's own DLL is freed first, so the swaps leave `other` holding no plug-in.
        Unload();
        std::swap(dll_, other.dll_);
        std::swap(getHeader_, other.getHeader_);
        std::swap(header_, other.header_);
        std::swap(modules_, other.modules_);
        std::swap(warning_, other.warning_);
        std::swap(soundFile_, other.soundFile_);
    }
    return *this;
}

bool VisPlugin::Load(const std::wstring& path, std::string& reason, HeaderCheck check,
                     HWND mainWindow) {
    Unload();
    // Reset here and not in Unload, so the answer outlives a failed Load until the next one.
    soundFile_ = false;
    const std::wstring full = FullPathOf(path);
    dll_ = LoadLibraryW(full.c_str());
    if (dll_ == nullptr) {
        // The error code is taken before WhyNotLoaded makes system calls of its own, which could
        // overwrite it.
        reason = WhyNotLoaded(full, GetLastError(), soundFile_);
        return false;
    }
    // GetProcAddress returns FARPROC, a placeholder for "some function" of another signature.
    // The export's real type is reached through void*: a direct cast between the two function
    // types is what -Wcast-function-type rightly warns of, one through void* says it is meant.
    void* const exported = reinterpret_cast<void*>(GetProcAddress(dll_, VisHeaderExportName));
    getHeader_ = reinterpret_cast<VisHeaderGetter>(exported);
    // The getter runs once, and this header is the one checked and kept.
    header_ = exported != nullptr ? reinterpret_cast<VisHeaderGetterOfPlayer>(exported)(mainWindow)
                                  : nullptr;
    const char* fault = nullptr;
    char version[64] = "";
    // The text is made under either check: Strict turns it into the fault, AsWinamp into the
    // warning. It stays empty when the versions match.
    if (header_ != nullptr && header_->version != VisHeaderVersion) {
        std::snprintf(version, sizeof version, "header version 0x%X, not 0x%X",
                      static_cast<unsigned>(header_->version), VisHeaderVersion);
    }
    if (getHeader_ == nullptr) {
        fault = "no export winampVisGetHeader";
    } else if (header_ == nullptr) {
        fault = "winampVisGetHeader returned NULL";
    } else if (*version != '\0' && check == HeaderCheck::Strict) {
        fault = version;
    } else if (header_->getModule == nullptr) {
        fault = "the header has no getModule";
    } else {
        // Indices 0 to 63 at most are asked for; a NULL at index 2 leaves modules 0 and 1 in the
        // list.
        for (int i = 0; i < MaxModules; ++i) {
            winampVisModule* m = header_->getModule(i);
            if (m == nullptr) {
                break;
            }
            modules_.push_back(m);
        }
        if (modules_.empty()) {
            fault = "no module 0";
        }
    }
    if (fault != nullptr) {
        // The reason is copied before Unload, as `fault` may point into the local `version`
        // buffer.
        reason = std::string("not a visualization plug-in: ") + fault;
        Unload();
        return false;
    }
    warning_ = version;
    return true;
}

void VisPlugin::Unload() {
    if (dll_ != nullptr) {
        FreeLibrary(dll_);
    }
    // Clearing everything makes a second Unload harmless, which matters because Load and the
    // destructor both call it.
    dll_ = nullptr;
    getHeader_ = nullptr;
    header_ = nullptr;
    modules_.clear();
    warning_.clear();
}

std::string WarningNote(const std::string& warning) {
    return warning.empty() ? "" : " (warning: " + warning + "; Winamp does not check it)";
}

std::string DescriptionText(const char* description) {
    return description != nullptr ? Utf8FromAnsi(description) : "(none)";
}
