// Pattern rows in the song's tracker notation (mgm_format_cell): cells
// such as "C-4 01 40 A0F" (XM) "C-1 01 A0F" (MOD) or "C-4 01 64 D04" (S3M), "..." for what a
// cell leaves empty.
#pragma once
#include <mgm.h>

#include <cstdint>
#include <string>

// The most characters of the sign that channels are off screen: "+63".
constexpr int kMoreChannelsWidth = 3;

// A row as a line: its number ("07|"; "007|" in a pattern of more than 100
// rows) and a cell for each channel from `firstChannel` that fits in
// `columns` characters (at least one), then "+N" when N channels are left
// out at the right. An empty string for a row or pattern beyond the song.
std::string RowText(const mgm_song* song, uint32_t pattern, uint32_t row, uint32_t firstChannel,
                    int columns);
