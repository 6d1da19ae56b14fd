#include "plugin_loader.h"

#include "text.h"

#include <cstdio>
#include <utility>

VisPlugin& VisPlugin::operator=(VisPlugin&& other) noexcept {
    if (this != &other) {
        Unload();
        std::swap(dll_, other.dll_);
        std::swap(getHeader_, other.getHeader_);
        std::swap(header_, other.header_);
        std::swap(modules_, other.modules_);
    }
    return *this;
}

bool VisPlugin::Load(const std::wstring& path, std::string& reason) {
    Unload();
    dll_ = LoadLibraryW(path.c_str());
    if (dll_ == nullptr) {
        reason = "cannot load: " + WindowsErrorText(GetLastError());
        return false;
    }
    // GetProcAddress returns FARPROC, a placeholder for "some function" of another signature.
    // The export's real type is reached through void*: a direct cast between the two function
    // types is what -Wcast-function-type rightly warns of, one through void* says it is meant.
    getHeader_ = reinterpret_cast<VisHeaderGetter>(
        reinterpret_cast<void*>(GetProcAddress(dll_, VisHeaderExportName)));
    header_ = getHeader_ != nullptr ? getHeader_() : nullptr;
    const char* fault = nullptr;
    char version[64] = "";
    if (getHeader_ == nullptr) {
        fault = "no export winampVisGetHeader";
    } else if (header_ == nullptr) {
        fault = "winampVisGetHeader returned NULL";
    } else if (header_->version != VisHeaderVersion) {
        std::snprintf(version, sizeof version, "header version 0x%X, not 0x%X",
                      static_cast<unsigned>(header_->version), VisHeaderVersion);
        fault = version;
    } else if (header_->getModule == nullptr) {
        fault = "the header has no getModule";
    } else {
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
        reason = std::string("not a visualization plug-in: ") + fault;
        Unload();
        return false;
    }
    return true;
}

void VisPlugin::Unload() {
    if (dll_ != nullptr) {
        FreeLibrary(dll_);
    }
    dll_ = nullptr;
    getHeader_ = nullptr;
    header_ = nullptr;
    modules_.clear();
}

std::string DescriptionText(const char* description) {
    return description != nullptr ? Utf8FromAnsi(description) : "(none)";
}
