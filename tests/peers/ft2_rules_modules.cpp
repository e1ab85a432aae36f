// FT2's rules for arpeggio, vibrato, volume-column slides and portamento,
// finetune, key-off, note range, panning, multi-retrig, the Amiga period
// limit, global volume and tremolo: one module per rule, each followed by
// both peers (the rule decides where they differ; each module says so).
#include <cstdint>
#include <utility>
#include <vector>

#include "tests/peers/peer_modules.h"

namespace {

constexpr uint8_t kC4 = 49;
constexpr uint8_t kE4 = 53;
constexpr uint8_t kG4 = 56;

// A square wave of 32 samples, looped whole.
XmSample LoopedSquare(uint8_t panning) {
  std::vector<int32_t> values(32);
  for (int i = 0; i < 32; ++i) values[i] = i < 16 ? 96 : -96;
  XmSample s = Sample8(values, 1, 0, 32);
  s.panning = panning;
  return s;
}

// 4096 samples of a square wave falling from 120 to 0, not looped: each
// start shows as a jump in loudness.
XmSample FallingSquare() {
  std::vector<int32_t> values(4096);
  for (int i = 0; i < 4096; ++i) {
    int32_t amplitude = 120 - (120 * i) / 4096;
    values[i] = (i / 16) % 2 == 0 ? amplitude : -amplitude;
  }
  return Sample8(values);
}

XmInstrument Plain(XmSample sample, uint16_t fadeout = 0) {
  XmInstrument ins;
  ins.samples = {std::move(sample)};
  ins.fadeout = fadeout;
  return ins;
}

XmCell Note(uint8_t note, uint8_t instrument, uint8_t effect = 0, uint8_t param = 0, uint8_t volume = 0) {
  return XmCell{note, instrument, volume, effect, param};
}
XmCell Effect(uint8_t effect, uint8_t param) { return XmCell{0, 0, 0, effect, param}; }

XmModule Song(uint16_t channels, uint16_t rows, std::vector<XmEvent> events, std::vector<XmInstrument> instruments,
              uint16_t tempo = 6) {
  XmModule m;
  m.tracker = "FastTracker v2.00";
  m.channels = channels;
  m.tempo = tempo;
  m.orders = {0};
  m.patterns = {XmPattern{.rows = rows, .events = std::move(events)}};
  m.instruments = std::move(instruments);
  return m;
}

// Arpeggio at speeds 6, 8 and 19, and after a portamento up (channel 1
// only changes the speed). xmp starts every row with +x; openmpt123
// follows FT2.
XmModule Arpeggio() {
  std::vector<XmEvent> events = {
      {0, 0, Note(kC4, 1, 0, 0x47)}, {1, 0, Effect(0, 0x47)}, {2, 1, Effect(0x0F, 8)},
      {2, 0, Note(kE4, 1, 0, 0x37)}, {3, 0, Effect(0, 0x37)}, {4, 1, Effect(0x0F, 19)},
      {4, 0, Note(kG4, 1, 0, 0x35)}, {5, 1, Effect(0x0F, 6)}, {5, 0, Note(kC4, 1, 1, 0x03)},
      {6, 0, Effect(0, 0x47)},       {7, 0, Effect(0, 0x47)}, {8, 0, Note(kC4, 1, 0, 0xC3)},
      {9, 0, Effect(0, 0xC3)},
  };
  return Song(2, 12, events, {Plain(LoopedSquare(128))});
}

// Vibrato of depth 8 and F, then the volume column's Bx, B0 and Ax. Both
// peers follow FT2's depth and direction; with Ax openmpt123 does not
// vibrate, xmp does, as FT2.
XmModule Vibrato() {
  std::vector<XmEvent> events = {{0, 0, Note(kC4, 1, 4, 0x28)}};
  for (int row = 1; row < 6; ++row) events.push_back({row, 0, Effect(4, 0)});
  events.push_back({6, 0, Note(kE4, 1, 4, 0x2F)});
  for (int row = 7; row < 12; ++row) events.push_back({row, 0, Effect(4, 0)});
  events.push_back({12, 0, Note(kG4, 1, 4, 0x24)});
  for (int row = 13; row < 16; ++row) events.push_back({row, 0, Note(0, 0, 0, 0, 0xB8)});
  for (int row = 16; row < 19; ++row) events.push_back({row, 0, Note(0, 0, 0, 0, 0xB0)});
  for (int row = 19; row < 24; ++row) events.push_back({row, 0, Note(0, 0, 0, 0, 0xA3)});
  return Song(1, 24, events, {Plain(LoopedSquare(128))});
}

// Vibrato with E41 (ramp) and E42 (square); both peers follow FT2.
XmModule VibratoWaveforms() {
  std::vector<XmEvent> events = {{0, 0, Note(kC4, 1, 0x0E, 0x41)}, {1, 0, Effect(4, 0x28)}};
  for (int row = 2; row < 12; ++row) events.push_back({row, 0, Effect(4, 0)});
  events.push_back({12, 0, Note(kE4, 1, 0x0E, 0x42)});
  events.push_back({13, 0, Effect(4, 0x3C)});
  for (int row = 14; row < 20; ++row) events.push_back({row, 0, Effect(4, 0)});
  return Song(1, 20, events, {Plain(LoopedSquare(128))});
}

// Volume-column slides at speed 2 (one step a row, none on the first
// tick), up and down, and beside note delays without a note (there xmp does
// not slide; openmpt123 does, as FT2).
XmModule VolumeColumnSlides() {
  std::vector<XmEvent> events = {{0, 0, Note(kC4, 1, 0x0F, 2)}};
  for (int row = 1; row < 24; ++row) events.push_back({row, 0, Note(0, 0, 0, 0, 0x62)});
  for (int row = 24; row < 40; ++row) events.push_back({row, 0, Note(0, 0, 0, 0, 0x73)});
  events.push_back({40, 0, Effect(0x0F, 6)});
  for (int row = 41; row < 48; ++row) events.push_back({row, 0, Note(0, 0, 0x0E, 0xD3, 0x61)});
  for (int row = 48; row < 56; ++row) events.push_back({row, 0, Note(0, 0, 0, 0, 0x74)});
  return Song(1, 56, events, {Plain(LoopedSquare(128))});
}

// E5x beside notes: E50 a semitone down, E5F, E54, then notes without it,
// in the linear and the Amiga table.
XmModule Finetune(bool linear) {
  std::vector<XmEvent> events;
  const uint8_t params[] = {0x50, 0x58, 0x5F, 0x54, 0x5C};
  for (int i = 0; i < 5; ++i) {
    events.push_back({4 * i, 0, Note(kC4, 1, 0x0E, params[i])});
    events.push_back({4 * i + 2, 0, Note(kC4, 1)});
  }
  events.push_back({20, 0, Note(kG4, 1, 0x0E, 0x52)});
  events.push_back({22, 0, Note(kE4, 1, 0x0E, 0x5E)});
  XmModule m = Song(1, 24, events, {Plain(LoopedSquare(128))});
  m.flags = linear ? 1 : 0;
  return m;
}

// Kxx on an instrument with a flat volume envelope and a quick fade-out
// (eight ticks): the fade starts on tick xx itself.
XmModule KeyOffFade() {
  XmInstrument ins = Plain(LoopedSquare(128), 0xFFF);
  ins.vol = {.points = {{0, 64}, {200, 64}}, .type = 1};
  std::vector<XmEvent> events;
  const uint8_t params[] = {0x01, 0x02, 0x03, 0x05, 0x04, 0x00};
  for (int i = 0; i < 6; ++i) events.push_back({4 * i, 0, Note(kC4, 1, 20, params[i])});
  return Song(1, 24, events, {ins}, 10);
}

// A volume-column tone portamento beside 3xx: the column's speed is kept
// and both slide each tick; both peers follow FT2.
XmModule PortamentoBothColumns() {
  constexpr uint8_t kC5 = 61;
  std::vector<XmEvent> events = {
      {0, 0, Note(kC4, 1)},
      {2, 0, Note(kC5, 0, 3, 0x02, 0xF1)},
      {4, 0, Note(kC4, 1)},
      {6, 0, Note(kC5, 0, 3, 0x10, 0xF0)},
      {8, 0, Note(kC4, 1)},
      {10, 0, Note(kC5, 0, 3, 0x01, 0xF2)},
      {11, 0, Effect(3, 0)},
      {12, 0, Note(kC4, 1)},
      {14, 0, Note(kC5, 0, 0, 0, 0xF1)},
  };
  return Song(1, 18, events, {Plain(LoopedSquare(128))});
}

// Key-offs with an instrument number under note delays, each after a note
// of its own: with the sounding note's instrument or another one (of another
// sample volume), several delays, a volume column before, and the delayed
// note after it with or without an instrument number. The number resets the
// volume from the sounding note's sample. Instruments 1 and 2 have no
// volume envelope, 3 a sustained one. openmpt123 follows FT2 in all;
// xmp not where the instrument has an envelope.
XmModule DelayedKeyOff(bool envelope) {
  auto square = [](uint8_t volume) {
    XmSample s = LoopedSquare(128);
    s.volume = volume;
    return s;
  };
  XmInstrument sustained = Plain(square(50), 0x100);
  sustained.vol = {.points = {{0, 64}, {8, 32}, {24, 16}}, .sustain = 1, .type = 3};
  std::vector<XmEvent> events;
  int row = 0;
  auto add = [&](uint8_t first, uint8_t keyOffInstrument, uint8_t delay, uint8_t volume, bool nextWithNumber) {
    events.push_back({row, 0, Note(kC4, first, 0, 0, volume)});
    events.push_back({row + 2, 0, Note(97, keyOffInstrument, 0x0E, static_cast<uint8_t>(0xD0 | delay))});
    events.push_back({row + 4, 0, Note(kE4, nextWithNumber ? first : 0, 0x0E, 0xD2)});
    row += 6;
  };
  if (!envelope) {
    add(1, 1, 2, 0, false);
    add(1, 2, 2, 0, false);
    add(2, 1, 3, 0x20, false);
    add(1, 1, 1, 0x30, false);
    add(1, 2, 4, 0, true);
  } else {
    add(3, 3, 2, 0, false);
    add(3, 1, 2, 0, false);
    add(1, 3, 2, 0, false);
    add(3, 3, 1, 0x20, false);
    add(3, 2, 4, 0x30, true);
  }
  return Song(1, static_cast<uint16_t>(row + 2), events, {Plain(square(40), 0x100), Plain(square(20), 0x100), sustained});
}

// Notes beyond A#9 or below C-0 with their sample's relative note: the
// note before goes on at its pitch, the instrument number still applies;
// beside a tone portamento the sounding sample's relative note counts.
XmModule NotesOutOfRange() {
  XmInstrument high = Plain(LoopedSquare(128));
  high.samples[0].relativeNote = 40;
  high.samples[0].volume = 40;
  XmInstrument low = Plain(LoopedSquare(128));
  low.samples[0].relativeNote = -40;
  std::vector<XmEvent> events = {
      {0, 0, Note(kC4, 1)},  {2, 0, Note(96, 2)},  {4, 0, Note(kE4, 1)}, {6, 0, Note(90, 2)},
      {8, 0, Note(kG4, 1)},  {10, 0, Note(20, 3)}, {12, 0, Note(kC4, 1)}, {14, 0, Note(1, 3)},
      {16, 0, Note(61, 3)},  {18, 0, Note(20, 2)}, {20, 0, Note(kE4, 1)},
      // A tone portamento's target takes the sounding sample's relative note.
      {24, 0, Note(kC4, 1)}, {25, 0, Note(90, 2, 3, 0x20)}, {26, 0, Effect(3, 0)},
  };
  return Song(1, 28, events, {Plain(LoopedSquare(128)), high, low});
}

// A centred voice under a volume envelope: the two sides must be equal.
// (FT2's equal-power pan law itself has no module here: both peers pan
// linearly, so its loudness over pannings follows neither.)
XmModule CentredEnvelope() {
  XmInstrument ins = Plain(LoopedSquare(128), 0x100);
  ins.vol = {.points = {{0, 64}, {20, 8}, {40, 48}, {60, 0}}, .type = 1};
  ins.pan = {.points = {{0, 32}, {60, 32}}, .type = 1};
  std::vector<XmEvent> events = {{0, 0, Note(kC4, 1)}, {12, 0, Note(kE4, 1)}, {24, 0, Note(kG4, 1)}};
  return Song(1, 36, events, {ins});
}

// Multi-retrig across rows without notes, at speeds 5 and 4, through a
// pattern delay (channel 1 holds the speeds and the delay), with volume
// changes.
XmModule MultiRetrigCount() {
  std::vector<XmEvent> events = {{0, 0, Note(kC4, 1, 0x1B, 0x03)}, {0, 1, Effect(0x0F, 5)}};
  for (int row = 1; row < 6; ++row) events.push_back({row, 0, Effect(0x1B, 0)});
  events.push_back({6, 0, Note(kC4, 1, 0x1B, 0x84)});
  events.push_back({6, 1, Effect(0x0F, 4)});
  for (int row = 7; row < 12; ++row) events.push_back({row, 0, Effect(0x1B, 0)});
  events.push_back({9, 1, Effect(0x0E, 0xE2)});
  events.push_back({12, 0, Note(kC4, 1, 0x1B, 0x95, 0x20)});
  for (int row = 13; row < 18; ++row) events.push_back({row, 0, Effect(0x1B, 0)});
  return Song(2, 20, events, {Plain(FallingSquare())});
}

// Amiga table: a portamento up (1xx, E1x) from a high note past the smallest period
// silences the voice, and a portamento down afterwards does not bring it
// back; the next note does. (From C-7 at 1-F0 xmp plays on; openmpt123
// silences, as FT2.)
XmModule AmigaPortaLimit() {
  constexpr uint8_t kC7 = 85;
  constexpr uint8_t kC6 = 73;
  std::vector<XmEvent> events = {{0, 0, Note(kC6, 1, 1, 0x04)}};
  for (int row = 1; row < 8; ++row) events.push_back({row, 0, Effect(1, 0x04)});
  for (int row = 8; row < 14; ++row) events.push_back({row, 0, Effect(2, 0x40)});
  events.push_back({14, 0, Note(kC4, 1)});
  events.push_back({16, 0, Note(kC7, 1, 1, 0xF0)});
  for (int row = 17; row < 22; ++row) events.push_back({row, 0, Effect(1, 0)});
  events.push_back({22, 0, Note(kC4, 1)});
  // The fine slide up as well, and a tone portamento is no new note.
  events.push_back({24, 0, Note(kC7, 1, 0x0E, 0x1F)});
  for (int row = 25; row < 30; ++row) events.push_back({row, 0, Effect(0x0E, 0x1F)});
  events.push_back({30, 0, Note(kC7, 1, 3, 0xFF)});
  events.push_back({31, 0, Note(97, 0)});
  events.push_back({32, 0, Note(kC4, 1)});
  XmModule m = Song(1, 34, events, {Plain(LoopedSquare(128))});
  m.flags = 0;
  return m;
}

// Gxx and Hxy on the last channel while the first plays: heard at once,
// sliding on the later ticks of each row, up from 0 too.
XmModule GlobalVolume() {
  std::vector<XmEvent> events = {{0, 0, Note(kC4, 1)}, {2, 1, Effect(16, 0x20)}, {4, 1, Effect(16, 0x40)}};
  for (int row = 6; row < 12; ++row) events.push_back({row, 1, Effect(17, 0x02)});
  events.push_back({12, 1, Effect(16, 0x00)});
  for (int row = 13; row < 20; ++row) events.push_back({row, 1, Effect(17, 0x30)});
  for (int row = 20; row < 24; ++row) events.push_back({row, 1, Effect(17, 0x24)});
  events.push_back({24, 1, Effect(16, 0x10)});
  return Song(2, 28, events, {Plain(LoopedSquare(128))}, 3);
}

// The global volume within 0 ... 64: G50 is 64 (a slide down from it is
// heard at once), a long slide down stops at 0 and a slide up from there
// rises at once. Both peers follow FT2.
XmModule GlobalVolumeLimits() {
  std::vector<XmEvent> events = {{0, 0, Note(kC4, 1)}, {1, 1, Effect(16, 0x50)}, {2, 1, Effect(17, 0x04)},
                                 {3, 1, Effect(17, 0)}, {4, 1, Effect(17, 0x40)}, {5, 1, Effect(17, 0)},
                                 {6, 1, Effect(17, 0x0F)}};
  for (int row = 7; row < 11; ++row) events.push_back({row, 1, Effect(17, 0)});
  events.push_back({11, 1, Effect(17, 0x80)});
  return Song(2, 14, events, {Plain(LoopedSquare(128))});
}

// Tremolo rows followed by rows without it: the volume goes back to where
// it was set.
XmModule TremoloVolume() {
  std::vector<XmEvent> events = {{0, 0, Note(kC4, 1, 7, 0x4C, 0x30)}, {1, 0, Effect(7, 0)},
                                 {2, 0, Effect(0, 0)},                {4, 0, Effect(7, 0x6F)},
                                 {5, 0, Effect(0, 0)},                {7, 0, Effect(7, 0x38)},
                                 {8, 0, Effect(7, 0)},                {9, 0, Effect(0x0A, 0x01)},
                                 {11, 0, Effect(7, 0x5A)},            {12, 0, Effect(0, 0)}};
  return Song(1, 16, events, {Plain(LoopedSquare(128))});
}

std::vector<PeerModule> Ft2RulesModules() {
  return {
      {"ft2-arpeggio-order", PeerCheck::PitchFollowsPeers, Arpeggio()},
      {"ft2-vibrato-depth", PeerCheck::PitchFollowsPeers, Vibrato()},
      {"ft2-vibrato-waveforms", PeerCheck::PitchFollowsPeers, VibratoWaveforms()},
      {"ft2-volume-column-slides", PeerCheck::FollowPeers, VolumeColumnSlides()},
      {"ft2-finetune-row", PeerCheck::PitchFollowsPeers, Finetune(true)},
      {"ft2-finetune-row-amiga", PeerCheck::PitchFollowsPeers, Finetune(false)},
      {"ft2-keyoff-fade-tick", PeerCheck::FollowPeers, KeyOffFade()},
      {"ft2-portamento-both-columns", PeerCheck::PitchFollowsPeers, PortamentoBothColumns()},
      {"ft2-delayed-keyoff-instrument", PeerCheck::FollowPeers, DelayedKeyOff(false)},
      {"ft2-delayed-keyoff-envelope", PeerCheck::FollowPeers, DelayedKeyOff(true)},
      {"ft2-notes-out-of-range", PeerCheck::PitchFollowsPeers, NotesOutOfRange()},
      {"ft2-centred-envelope", PeerCheck::LeftFollowsRight, CentredEnvelope()},
      {"ft2-multi-retrig-count", PeerCheck::FollowPeers, MultiRetrigCount()},
      {"ft2-amiga-porta-limit", PeerCheck::FollowPeers, AmigaPortaLimit()},
      {"ft2-global-volume-at-once", PeerCheck::FollowPeers, GlobalVolume()},
      {"ft2-global-volume-limits", PeerCheck::FollowPeers, GlobalVolumeLimits()},
      {"ft2-tremolo-volume", PeerCheck::FollowPeers, TremoloVolume()},
  };
}

const bool kAdded = AddPeerModules(Ft2RulesModules);

}  // namespace
