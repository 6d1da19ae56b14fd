// A function of an NSIS plug-in DLL called as an installer calls it, for the Windows tests and
// the benchmark of ini_helper.dll: the arguments pushed on a stack of NSIS's own layout
// (installer/nsis_plugin.h), the last first, the installer's variables and flags beside them, and
// the results popped in the order the script pops them.
#pragma once

#include "nsis_plugin.h"

#include <windows.h>

#include <string>
#include <vector>

class NsisPluginCall {
public:
    // NSIS_MAX_STRLEN of Debian's NSIS.
    static constexpr int StringSize = 1024;

    explicit NsisPluginCall(const std::wstring& dll) : dll_(LoadLibraryW(dll.c_str())) {}
    ~NsisPluginCall() {
        if (dll_ != nullptr) {
            FreeLibrary(dll_);
        }
    }
    NsisPluginCall(const NsisPluginCall&) = delete;
    NsisPluginCall& operator=(const NsisPluginCall&) = delete;

    bool loaded() const { return dll_ != nullptr; }

    // `function` called with `args`, silently or not, with $LANGUAGE `language` (a LANGID);
    // its results, the first the script pops first; none where the DLL has no such function.
    std::vector<std::wstring> Call(const char* function, const std::vector<std::wstring>& args,
                                   bool silent = true, unsigned language = 1033) {
        using Function = void(__cdecl*)(HWND, int, wchar_t*, NsisStackItem**, NsisExtraParameters*);
        const auto call =
            reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(dll_, function)));
        if (call == nullptr) {
            return {};
        }
        std::vector<wchar_t> variables((NsisLanguageVariable + 1) * StringSize, L'\0');
        const std::wstring id = std::to_wstring(language);
        id.copy(variables.data() + NsisLanguageVariable * StringSize, id.size());
        NsisExecFlags flags{};
        flags.silent = silent ? 1 : 0;
        NsisExtraParameters extra{&flags, nullptr, nullptr, nullptr};
        NsisStackItem* top = nullptr;
        for (auto arg = args.rbegin(); arg != args.rend(); ++arg) {
            auto* item = static_cast<NsisStackItem*>(
                GlobalAlloc(GPTR, sizeof(NsisStackItem) + StringSize * sizeof(wchar_t)));
            arg->copy(item->text, static_cast<std::size_t>(StringSize) - 1);
            item->next = top;
            top = item;
        }
        call(nullptr, StringSize, variables.data(), &top, &extra);
        std::vector<std::wstring> results;
        while (top != nullptr) {
            NsisStackItem* item = top;
            results.emplace_back(item->text);
            top = item->next;
            GlobalFree(item);
        }
        return results;
    }

private:
    HMODULE dll_;
};
