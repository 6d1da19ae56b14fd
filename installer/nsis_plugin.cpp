/*
 * Moves strings between NSIS's stack and the plug-in's functions, and reads the installer's
 * language from its block of variables. Arguments are popped and freed one by one; results are
 * pushed as new items cut to the string size.
 */
#include "nsis_plugin.h"

#include "heap_text.h"

// The item is unlinked and freed only after its text is copied; if the buffer cannot grow, it
// stays on the stack.
bool NsisCall::Pop(HeapBuffer& out) {
    out.resize(0);
    NsisStackItem* item = top_ != nullptr ? *top_ : nullptr;
    const std::size_t length = item != nullptr ? Utf16Of(item->text).size() : 0;
    if (!out.Reserve((length + 1) * sizeof(wchar_t))) {
        return false;
    }
    wchar_t* text = reinterpret_cast<wchar_t*>(out.data());
    for (std::size_t i = 0; i < length; ++i) {
        text[i] = item->text[i];
    }
    text[length] = L'\0';
    out.resize(length * sizeof(wchar_t));
    if (item == nullptr) {
        return false;
    }
    *top_ = item->next;
    GlobalFree(item);
    return true;
}

// One character that is no digit, a sign or blank included, makes the whole result 0.
UINT_PTR NsisCall::PopNumber() {
    HeapBuffer text;
    Pop(text);
    UINT_PTR value = 0;
    for (const char16_t c : ViewOf(text)) {
        if (c < u'0' || c > u'9') {
            return 0;
        }
        value = value * 10 + static_cast<UINT_PTR>(c - u'0');
    }
    return value;
}

void NsisCall::Push(std::u16string_view text) {
    // A string size of 0 would make `stringSize_ - 1` below wrap round.
    if (top_ == nullptr || stringSize_ == 0) {
        return;
    }
    auto* item = static_cast<NsisStackItem*>(
        GlobalAlloc(GPTR, sizeof(NsisStackItem) + stringSize_ * sizeof(wchar_t)));
    if (item == nullptr) {
        return;
    }
    const std::size_t length = text.size() < stringSize_ ? text.size() : stringSize_ - 1;
    for (std::size_t i = 0; i < length; ++i) {
        item->text[i] = static_cast<wchar_t>(text[i]);
    }
    item->text[length] = L'\0';
    item->next = *top_;
    *top_ = item;
}

void NsisCall::Return(std::initializer_list<std::u16string_view> results) {
    // Pushed last to first, as the stack reverses them.
    for (const std::u16string_view* r = results.end(); r != results.begin();) {
        Push(*--r);
    }
}

Language NsisCall::language() const {
    if (variables_ == nullptr) {
        return Language::English;
    }
    const wchar_t* digits = variables_ + NsisLanguageVariable * stringSize_;
    DWORD id = 0;
    for (; *digits >= L'0' && *digits <= L'9'; ++digits) {
        id = id * 10 + static_cast<DWORD>(*digits - L'0');
    }
    // The sublanguage is ignored: 1049 (0x419) has the primary language 0x19, Russian.
    return PRIMARYLANGID(id) == LANG_RUSSIAN ? Language::Russian : Language::English;
}

// Filled from the end; 4294967295 takes all ten places, and 0 still gets one digit.
NumberText::NumberText(std::uint32_t n) : start(10) {
    do {
        digits[--start] = static_cast<char16_t>(u'0' + n % 10);
        n /= 10;
    } while (n != 0);
}
