// What a reader of the shared region finds under its name, and what the tools that read it
// (bandmon, bandview) say of a region they cannot use. Portable: no platform header.
#pragma once

#include "language.h"

#include <string>

enum class RegionState {
    Open,     // a region of at least SharedRegionSize bytes: its band area was read
    Missing,  // nothing holds the name: the plug-in is not running
    TooSmall, // a region of that name, smaller than SharedRegionSize: not the plug-in's
    Unusable, // the name is held, but not by a region this reader may map (another kind of
              // object, or one it may not read)
};

// One sentence, UTF-8, that says what is wrong with the region and what to do: for TooSmall,
// and for Unusable with the system's words for the error (UTF-8).
std::string RegionTooSmallSentence(Language language);
std::string RegionUnusableSentence(Language language, const std::string& systemWords);
