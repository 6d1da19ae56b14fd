// The languages of the texts users read: the settings' descriptions, bandview's and the tools'
// sentences. A header of its own, so that a tool that words a sentence links nothing for it.
#pragma once

#include <cstdint>

enum class Language : std::uint8_t { English, Russian };
