/*
 * Words are gathered greedily into an open line, which is pushed once the next word no longer
 * fits. A word wider than a whole line is split into pieces by FittingPart. Filling stops as soon
 * as the line limit is passed, and the last line kept is then shortened for the ellipsis.
 */
#include "text_fit.h"

namespace {

// The longest start of `word` that fits `width`, ended after a backslash or slash where it has
// one; at least one character.
std::size_t FittingPart(std::u16string_view word, int width, const MeasureText& measure) {
    // Starting at one, even if that is too wide, lets the caller's splitting loop always advance.
    std::size_t fits = 1;
    while (fits < word.size() && measure(word.substr(0, fits + 1)) <= width) {
        ++fits;
    }
    if (fits < word.size()) {
        const std::size_t separator = word.substr(0, fits).find_last_of(u"\\/");
        if (separator != std::u16string_view::npos && separator + 1 < fits) {
            return separator + 1;
        }
    }
    return fits;
}

} // namespace

std::vector<std::u16string> FitLines(std::u16string_view text, int width, std::size_t maxLines,
                                     const MeasureText& measure) {
    if (maxLines == 0) {
        maxLines = 1;
    }
    std::vector<std::u16string> lines;
    std::u16string line;
    bool cut = false;
    for (std::size_t at = 0; at < text.size() && !cut;) {
        const std::size_t space = text.find(u' ', at);
        std::u16string_view word = text.substr(
            at, space == std::u16string_view::npos ? std::u16string_view::npos : space - at);
        at = space == std::u16string_view::npos ? text.size() : space + 1;
        if (word.empty()) {
            continue; // spaces in a row count as one
        }
        const std::u16string joined =
            line.empty() ? std::u16string(word) : line + u' ' + std::u16string(word);
        if (measure(joined) <= width) {
            line = joined;
            continue;
        }
        if (!line.empty()) {
            lines.push_back(line);
            line.clear();
        }
        while (measure(word) > width && word.size() > 1) {
            const std::size_t part = FittingPart(word, width, measure);
            lines.emplace_back(word.substr(0, part));
            word.remove_prefix(part);
        }
        // The tail stays open, so following words can join it.
        line = word;
        // The open line is never empty here, so with maxLines 2 and two lines pushed, it becomes a
        // third and triggers the ellipsis below.
        cut = lines.size() >= maxLines;
    }
    if (!line.empty()) {
        lines.push_back(line);
    }
    if (lines.size() <= maxLines) {
        return lines;
    }
    lines.resize(maxLines);
    std::u16string& last = lines.back();
    // Trailing spaces go too; in a very narrow box only the ellipsis remains.
    while (!last.empty() && (last.back() == u' ' || measure(last + Ellipsis) > width)) {
        last.pop_back();
    }
    last += Ellipsis;
    return lines;
}
