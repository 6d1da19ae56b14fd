/*
 * Opens the region by name, maps it just long enough to copy the level bytes out, and returns them
 * by value, so a reading holds no pointer into the region.
 */
#include "shared_region.h"

#include "owned_handle.h"

#include <cstdint>
#include <cstring>

RegionReading ReadSharedRegion() {
    RegionReading r;
    const OwnedHandle mapping(OpenFileMappingA(FILE_MAP_READ, FALSE, SharedRegionName));
    if (!mapping) {
        r.error = GetLastError();
        r.state = r.error == ERROR_FILE_NOT_FOUND ? RegionState::Missing : RegionState::Unusable;
        return r;
    }
    if (const void* view = MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, SharedRegionSize)) {
        std::memcpy(r.levels, static_cast<const std::uint8_t*>(view) + BandAreaOffset, BandCount);
        UnmapViewOfFile(view);
        r.state = RegionState::Open;
    } else {
        // Taken before the second mapping attempt, which could overwrite the thread's last error.
        // It is therefore also set when the state ends as TooSmall.
        r.error = GetLastError();
        // Refused for 312 bytes but granted for the whole region: the region is smaller.
        const void* whole = MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 0);
        r.state = whole != nullptr ? RegionState::TooSmall : RegionState::Unusable;
        if (whole != nullptr) {
            UnmapViewOfFile(whole);
        }
    }
    return r;
}
