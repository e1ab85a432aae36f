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
  // A row's first tick and its later ticks over every channel: for a
  // format of per-channel steps, PlayRowByChannel / PlayTickByChannel
  // (format_steps.cpp) over startRow and continueRow. An XM song names no
  // rules (song.rules stays null): the sequencer's ProcessRow and
  // ProcessTick then run, called directly.
  void (*playRow)(Song& song);
  void (*playTick)(Song& song);
  // One channel's row start (tick 0: the cell's note, instrument, volume
  // column and effect) and its later ticks. Each ends with UpdateVoice.
  // `rowJumped` is shared by the channels of one row (a position jump seen).
  void (*startRow)(Song& song, Channel* channel, const Cell& cell, bool* rowJumped);
  void (*continueRow)(Song& song, Channel* channel, const Cell& cell);
  // The stereo separation (percent, 0 ... 200) the decoding interface
  // plays a song of the format at until the caller sets another; 100
  // leaves the mix as it is.
  int32_t stereoSeparation;
  // Of one channel's row start, only what decides the song's course and
  // timing (speed, tempo, jumps, breaks, pattern loops and delays), with
  // whatever memory those read: the first pass is measured by it when the
  // format's later ticks change neither (null: measured tick by tick in
  // full).
  void (*timeRow)(Song& song, Channel* channel, const Cell& cell, bool* rowJumped);
  // The same of a later tick, for a format whose later ticks change the
  // timing (IT's tempo slides); null for none.
  void (*timeTick)(Song& song, Channel* channel, const Cell& cell);
};

// Every channel's startRow over the current row, and continueRow.
void PlayRowByChannel(Song& song);
void PlayTickByChannel(Song& song);

// FastTracker II's: the sequencer's own steps (sequencer.cpp and
// effect_commands.cpp), which a song without rules plays by.
extern const FormatRules kXmRules;
// ProTracker's (mod_rules.cpp).
extern const FormatRules kModRules;
// Impulse Tracker's (it_rules.cpp).
extern const FormatRules kItRules;

}  // namespace mgm
