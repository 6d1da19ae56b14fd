// A line of text for users, written into a buffer the caller owns: the settings' descriptions,
// the sentences of which plug-in the player starts, and the installer's. In settings/ and the
// installer's own code only; like the rest of them, no allocation and no C library call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

class Sentence {
public:
    // Writes NUL-terminated into `text`, cut to `capacity` - 1 characters.
    Sentence(char16_t* text, std::size_t capacity) : text_(text), capacity_(capacity) {
        if (capacity_ > 0) {
            text_[0] = u'\0';
        }
    }
    Sentence& operator<<(std::u16string_view s) {
        for (char16_t c : s) {
            Put(c);
        }
        return *this;
    }
    Sentence& operator<<(const char16_t* s) { return *this << std::u16string_view(s); }
    // ASCII only: keys and other names of the files.
    Sentence& operator<<(std::string_view ascii) {
        for (char c : ascii) {
            Put(static_cast<char16_t>(c));
        }
        return *this;
    }
    Sentence& operator<<(const char* ascii) { return *this << std::string_view(ascii); }
    Sentence& operator<<(std::int64_t n) {
        char16_t digits[20];
        std::size_t count = 0;
        const std::uint64_t bits = static_cast<std::uint64_t>(n);
        std::uint64_t magnitude = n < 0 ? 0 - bits : bits;
        do {
            digits[count++] = static_cast<char16_t>(u'0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (n < 0) {
            Put(u'-');
        }
        while (count > 0) {
            Put(digits[--count]);
        }
        return *this;
    }
    std::size_t length() const { return length_; }

private:
    void Put(char16_t c) {
        if (length_ + 1 < capacity_) {
            text_[length_++] = c;
            text_[length_] = u'\0';
        }
    }
    char16_t* text_;
    std::size_t capacity_;
    std::size_t length_ = 0;
};
