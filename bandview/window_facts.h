// What other programs, and the tests, may rely on in bandview's window: its class, the status
// line's control, and the colours it draws in.
#pragma once

#include <cstdint>

constexpr wchar_t BandViewClass[] = L"QuorvantisBandView";
// A child window whose text is the status line.
constexpr int StatusControlId = 100;

// Colours as 0xRRGGBB. Each band has a track the full height of the plot (a level of 255 fills
// it), its bar from the bottom, and its peak marker, whose top edge stands at the peak level.
constexpr std::uint32_t BackgroundColour = 0x101218;
constexpr std::uint32_t TrackColour = 0x262A36;
constexpr std::uint32_t BarColour = 0x40A0FF;
constexpr std::uint32_t PeakColour = 0xFFC840;
constexpr std::uint32_t LabelColour = 0xA0A8B8;
constexpr std::uint32_t StatusColour = 0xE0E4EC;
