// ini_helper.dll as an NSIS plug-in: each export is a function that the script calls as
// `ini_helper::Name arg1 arg2 ...`. NSIS pushes the arguments on its stack, the last first, so
// that the function pops them in order; the function pushes its results, and the script pops
// them. No value is ever pasted into the text of a call, as the System plug-in's call strings
// would have it: each travels as a whole string, whatever characters it holds.
//
// The records are those of NSIS's plug-in interface (its documentation, "Plug-in DLLs"), for a
// Unicode installer, as the 32-bit installer lays them out.
#pragma once

#include "language.h"
#include "settings_win32.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

// One string on NSIS's stack: GlobalAlloc'd, `text` holding the string size in characters.
struct NsisStackItem {
    NsisStackItem* next;
    wchar_t text[1];
};
static_assert(offsetof(NsisStackItem, text) == sizeof(void*), "the text follows the link");

// The installer's flags, as NSIS keeps them.
struct NsisExecFlags {
    int autoClose, allUserVar, execError, abort, execReboot, rebootCalled, curInstType;
    int pluginApiVersion;
    int silent; // /S, or SetSilent
    int instDirError, rtl, errorLevel, alterRegView, statusUpdate;
};
static_assert(offsetof(NsisExecFlags, silent) == 8 * sizeof(int));
static_assert(sizeof(NsisExecFlags) == 14 * sizeof(int));

struct NsisExtraParameters {
    NsisExecFlags* execFlags;
    void* executeCodeSegment;     // not used here
    void* validateFilename;       // not used here
    void* registerPluginCallback; // not used here: the DLL is unloaded after each call
};
static_assert(sizeof(NsisExtraParameters) == 4 * sizeof(void*));

// The variables come one after another, each of the string size: $0 to $9, $R0 to $R9,
// $CMDLINE, $INSTDIR, $OUTDIR, $EXEDIR, then $LANGUAGE.
constexpr int NsisLanguageVariable = 24;

// What one call of a plug-in function gets.
class NsisCall {
public:
    NsisCall(int stringSize, wchar_t* variables, NsisStackItem** stackTop,
             NsisExtraParameters* extra)
        : stringSize_(stringSize > 0 ? static_cast<std::size_t>(stringSize) : 0),
          variables_(variables), top_(stackTop), extra_(extra) {}

    // The next argument, NUL-terminated, into `out` (its size in bytes, the NUL not counted);
    // an empty text where the stack has none left.
    bool Pop(HeapBuffer& out);
    // The next argument as the decimal number it holds (a size, a window's handle); 0 where it
    // holds none.
    UINT_PTR PopNumber();
    // Pushes the results so that the script pops them in the order given.
    void Return(std::initializer_list<std::u16string_view> results);
    // The installer's language ($LANGUAGE): Russian, or else English.
    Language language() const;
    bool silent() const { return extra_ != nullptr && extra_->execFlags->silent != 0; }
    // The longest text a result may have (NSIS_MAX_STRLEN, its NUL included).
    std::size_t stringSize() const { return stringSize_; }

private:
    void Push(std::u16string_view text);

    std::size_t stringSize_;
    wchar_t* variables_;
    NsisStackItem** top_;
    NsisExtraParameters* extra_;
};

// The decimal digits of `n`, for a result.
struct NumberText {
    explicit NumberText(std::uint32_t n);
    std::u16string_view View() const { return {digits + start, 10 - start}; }
    char16_t digits[10];
    std::size_t start;
};

// A plug-in function, written as `NSIS_FUNCTION(Name) { ... }` with its NsisCall `call`: the
// export is cdecl, so that it keeps the plain name NSIS calls it by.
#define NSIS_FUNCTION(name)                                                                        \
    static void name##Body(NsisCall& call);                                                        \
    extern "C" __declspec(dllexport) void __cdecl name(HWND, int stringSize, wchar_t* variables,   \
                                                       NsisStackItem** stackTop,                   \
                                                       NsisExtraParameters* extra) {               \
        NsisCall call(stringSize, variables, stackTop, extra);                                     \
        name##Body(call);                                                                          \
    }                                                                                              \
    static void name##Body(NsisCall& call)
