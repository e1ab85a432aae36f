// The row and tick steps of a format whose rules work channel by channel.
#include "music/format_rules.h"
#include "music/sequencer.h"
#include "music/song.h"

namespace mgm {

void PlayRowByChannel(Song& song) {
  const Cell* cells = CurrentRowCells(song);
  if (cells == nullptr || song.channels == nullptr) return;
  bool rowJumped = false;
  for (int32_t c = 0; c < song.numChannels; ++c) song.rules->startRow(song, &song.channels[c], cells[c], &rowJumped);
}

void PlayTickByChannel(Song& song) {
  const Cell* cells = CurrentRowCells(song);
  if (cells == nullptr || song.channels == nullptr) return;
  for (int32_t c = 0; c < song.numChannels; ++c) song.rules->continueRow(song, &song.channels[c], cells[c]);
}

}  // namespace mgm
