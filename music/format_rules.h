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
  // A null step (XM's) is the sequencer's own: ProcessRowChannel and
  // ProcessTickChannel of sequencer.cpp.
  void (*startRow)(Song& song, Channel* channel, const Cell& cell, bool* rowJumped);
  void (*continueRow)(Song& song, Channel* channel, const Cell& cell);
  // The pitch of an Amiga-table period (the song's flags bit 0 clear): a
  // period p (with the period delta) sounds at periodClock / p Hz.
  // FastTracker II's is 14317456 (four times NTSC's Amiga clock over four:
  // C-4 at 8363 Hz); ProTracker's periods, kept four times as large, sound
  // at the PAL Amiga's 4 x 3546895.
  int64_t periodClock;
  // The stereo separation (percent, 0 ... 200) the decoding interface
  // plays a song of the format at until the caller sets another; 100
  // leaves the mix as it is.
  int32_t stereoSeparation;
};

// FastTracker II's rules: the sequencer's own steps (sequencer.cpp and
// effect_commands.cpp), every song's until its loader names its own.
extern const FormatRules kXmRules;
// ProTracker's (mod_rules.cpp).
extern const FormatRules kModRules;
// Impulse Tracker's (it_rules.cpp).
extern const FormatRules kItRules;

}  // namespace mgm
