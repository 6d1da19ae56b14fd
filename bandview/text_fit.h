// The status line broken into the lines a box of a given width shows, and cut with an ellipsis
// where the box has too few of them. Portable: no platform header; the caller measures the text
// in its font.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// How wide a text is, in the box's units (pixels).
using MeasureText = std::function<int(std::u16string_view)>;

// The ellipsis that ends a line that was cut.
constexpr char16_t Ellipsis = u'\u2026';

// `text` in lines no wider than `width`: broken at spaces, a word wider than a line (a long
// path) after its last backslash or slash that fits, else after its last character that fits
// (at least one a line, however narrow the box). At most `maxLines` (at least one): where more
// would be needed, the last one ends with Ellipsis, cut so that it still fits.
std::vector<std::u16string> FitLines(std::u16string_view text, int width, std::size_t maxLines,
                                     const MeasureText& measure);
