// What an S3M keeps besides the common song model: the header's playback
// flags, the order list as stored (Bxx counts in it), which channels play.
#pragma once
#include <cstdint>

namespace mgm {

struct S3mSongData {
  uint16_t flags;           // the header's flags word
  uint16_t trackerVersion;  // Cwt/v: 0x1300 ST3.00, 0x1320 ST3.20, ...
  // Every volume slide also acts on a row's first tick (flag 64, and always
  // in files of ST3.00).
  uint8_t fastVolumeSlides;
  // Periods held within the Amiga's three octaves (flag 16).
  uint8_t amigaLimits;
  uint8_t stereo;  // the master volume's bit 7; mono plays every channel centred
  // The played position of each stored order: Bxx names a stored one, and
  // the played list has no "+++" markers and ends at the first "---".
  // songLength for an order past the end.
  uint16_t playedOrder[256];
  // 1 for a channel that plays samples; disabled, unused and Adlib ones stay
  // silent, though their commands act.
  uint8_t channelPlays[32];
  uint16_t adlibInstruments;  // instruments that stay silent: Adlib ones
};

}  // namespace mgm
