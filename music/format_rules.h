// The playback rules of one module format, chosen once at load time: the
// sequencer and the voice update run a song through its format's steps
// instead of asking which format it is.
#pragma once
#include <cstdint>

namespace mgm {

struct Cell;
struct Channel;
struct Song;

struct FormatRules {
  // One channel's row start (tick 0: the cell's note, instrument, volume
  // column and effect) and its later ticks. Each ends with UpdateVoice.
  // `rowJumped` is shared by the channels of one row (a position jump seen).
  void (*startRow)(Song& song, Channel* channel, const Cell& cell, bool* rowJumped);
  void (*continueRow)(Song& song, Channel* channel, const Cell& cell);
  // The output frequency in Hz of the channel's pitch this tick (its period
  // and period delta).
  uint32_t (*frequency)(const Song& song, const Channel* channel);
  // The stereo separation (percent, 0 ... 200) the decoding interface
  // plays a song of the format at until the caller sets another; 100
  // leaves the mix as it is.
  int32_t stereoSeparation;
};

// FastTracker II's rules: the steps of sequencer.cpp and effect_commands.cpp,
// every song's until its loader names its own.
extern const FormatRules kXmRules;
// ProTracker's (mod_rules.cpp).
extern const FormatRules kModRules;
// Impulse Tracker's (it_rules.cpp).
extern const FormatRules kItRules;

}  // namespace mgm
