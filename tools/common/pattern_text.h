// Pattern cells in tracker notation, as FastTracker 2 and OpenMPT show
// them: "C-4 01 40 A0F", with "..." for what a cell leaves empty.
#pragma once
#include <mgm.h>

#include <cstdint>
#include <string>

// Characters of one cell's text.
constexpr int kCellTextWidth = 13;

// Note ("C#4", "===" for key off), instrument (hex), volume column
// ("40" a volume, "-4" a slide down, "P8" a panning ...) and effect
// ("A0F"), separated by one space.
std::string CellText(const mgm_cell& cell);
// The most characters of the sign that channels are off screen: "+63".
constexpr int kMoreChannelsWidth = 3;

// A row as a line: its number ("07|"; "007|" in a pattern of more than 100
// rows) and a cell for each channel from `firstChannel` that fits in
// `columns` characters (at least one), then "+N" when N channels are left
// out at the right. An empty string for a row or pattern beyond the song.
std::string RowText(const mgm_song* song, uint32_t pattern, uint32_t row, uint32_t firstChannel,
                    int columns);
