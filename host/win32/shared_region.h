// One reading of the shared region, read only, for the tools that show what the display program
// gets (bandmon, bandview). The region is opened afresh and closed again for each reading, so
// that a reader holds no handle between readings: the region then ends with the plug-in's own
// handle, and the reader sees it gone.
//
// A region smaller than SharedRegionSize, made under the name by another program, is told apart
// as far as the system lets a reader:
//   - Windows keeps a region's exact size and refuses a view that reaches past its end, while it
//     grants a view of the whole region: that pair is RegionState::TooSmall. (The plug-in's own
//     view of 312 bytes is refused the same way, so its Init fails there.)
//   - The size itself cannot be told: VirtualQuery on a view gives whole pages (4,096 bytes for
//     any region of a page or less), and no documented call gives more.
//   - Wine rounds a region's size up to whole pages, so there a smaller region maps as a proper
//     one, its missing bytes reading 0: it cannot be told apart at all.
#pragma once

#include "UTypes.h"
#include "region_state.h"

#include <windows.h>

struct RegionReading {
    RegionState state = RegionState::Missing;
    BandLevels levels = {}; // when Open: bytes 292 to 311 as they were read
    DWORD error = 0;        // when Unusable: the system's error code
};

RegionReading ReadSharedRegion();
