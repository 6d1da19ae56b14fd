// What a reader of the shared region finds under its name. Portable: no platform header, so that
// the tools' portable parts can word it.
#pragma once

enum class RegionState {
    Open,     // a region of at least SharedRegionSize bytes: its band area was read
    Missing,  // nothing holds the name: the plug-in is not running
    TooSmall, // a region of that name, smaller than SharedRegionSize: not the plug-in's
    Unusable, // the name is held, but not by a region this reader may map (another kind of
              // object, or one it may not read)
};
