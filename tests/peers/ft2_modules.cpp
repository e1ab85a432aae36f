// FT2 behaviours that stored modules rely on, one module per area: key-off,
// note delay, sample offset, tone portamento before any sample, tremor,
// retriggers of fading notes and instrument numbers without a note. Each
// plays its cases on a channel panned left and, with another kind of
// instrument, on one panned right, and holds only cases on which xmp and
// openmpt123 agree. ft2-selfcheck plays each case on the left and its plain
// equivalent on the right.
#include <cstdint>
#include <utility>
#include <vector>

#include "tests/peers/peer_modules.h"

namespace {

constexpr uint8_t kKeyOff = 97;
constexpr uint8_t kC4 = 49;
constexpr uint8_t kE4 = 53;
constexpr uint8_t kG4 = 56;

// Effect numbers.
constexpr uint8_t kTonePorta = 3;
constexpr uint8_t kOffset = 9;
constexpr uint8_t kVolumeSlide = 10;
constexpr uint8_t kSetVolume = 12;
constexpr uint8_t kExtended = 14;
constexpr uint8_t kKeyOffEffect = 20;
constexpr uint8_t kMultiRetrig = 27;
constexpr uint8_t kTremor = 29;

// A square wave of 32 samples, looped whole: a steady level that shows every
// volume change.
XmSample LoopedSquare(uint8_t panning) {
  std::vector<int32_t> values(32);
  for (int i = 0; i < 32; ++i) values[i] = i < 16 ? 96 : -96;
  XmSample s = Sample8(values, 1, 0, 32);
  s.panning = panning;
  return s;
}

// 4096 samples of a square wave whose amplitude falls from 120 to 0: where
// it starts shows in its level and in when it ends.
XmSample FallingSquare(uint8_t panning, bool sixteenBit = false) {
  std::vector<int32_t> values(4096);
  for (int i = 0; i < 4096; ++i) {
    int32_t amplitude = 120 - (120 * i) / 4096;
    if (sixteenBit) amplitude *= 256;
    values[i] = (i / 16) % 2 == 0 ? amplitude : -amplitude;
  }
  XmSample s = sixteenBit ? Sample16(values) : Sample8(values);
  s.panning = panning;
  return s;
}

XmInstrument Plain(XmSample sample, uint16_t fadeout = 0) {
  XmInstrument ins;
  ins.samples = {std::move(sample)};
  ins.fadeout = fadeout;
  return ins;
}

// Volume envelope 64 -> 32 over 8 ticks, sustained at 32, then down to 16
// after the release; fades out over 16 ticks after the release.
XmInstrument Sustained(XmSample sample) {
  XmInstrument ins = Plain(std::move(sample), 0x800);
  ins.vol = {.points = {{0, 64}, {8, 32}, {24, 16}}, .sustain = 1, .type = 3};
  return ins;
}

// Volume envelope without sustain that starts low: 8 rising to 64 over 16
// ticks, then held.
XmInstrument RisingEnvelope(XmSample sample) {
  XmInstrument ins = Plain(std::move(sample), 0x400);
  ins.vol = {.points = {{0, 8}, {16, 64}, {40, 64}}, .type = 1};
  return ins;
}

// Volume envelope falling from 64 to 8 over 12 ticks.
XmInstrument FallingEnvelope(XmSample sample) {
  XmInstrument ins = Plain(std::move(sample), 0x200);
  ins.vol = {.points = {{0, 64}, {12, 8}, {20, 8}}, .type = 1};
  return ins;
}

XmCell Note(uint8_t note, uint8_t instrument, uint8_t effect = 0, uint8_t param = 0, uint8_t volume = 0) {
  return XmCell{note, instrument, volume, effect, param};
}
XmCell Effect(uint8_t effect, uint8_t param) { return XmCell{0, 0, 0, effect, param}; }
XmCell Volume(uint8_t volume) { return XmCell{0, 0, volume, 0, 0}; }

XmModule TwoChannels(uint16_t rows, std::vector<XmEvent> events, std::vector<XmInstrument> instruments) {
  XmModule m;
  m.channels = 2;
  m.orders = {0};
  m.patterns = {XmPattern{.rows = rows, .events = std::move(events)}};
  m.instruments = std::move(instruments);
  return m;
}

// The same cells on channel 0 with instrument `left` and on channel 1 with
// instrument `right` (an instrument byte of 1 in `cells` stands for the
// channel's instrument).
std::vector<XmEvent> Mirrored(const std::vector<std::pair<int, XmCell>>& cells, uint8_t left, uint8_t right) {
  std::vector<XmEvent> events;
  for (const auto& [row, cell] : cells) {
    XmCell l = cell, r = cell;
    if (cell.instrument == 1) l.instrument = left, r.instrument = right;
    events.push_back({row, 0, l});
    events.push_back({row, 1, r});
  }
  return events;
}

// Key-off by note 97, K00 and Kxx, on an instrument without volume envelope
// (left: cut, or faded with an instrument number) and one with a sustained
// envelope and fade-out (right).
XmModule KeyOff() {
  std::vector<std::pair<int, XmCell>> cells = {
      {0, Note(kC4, 1)},
      {2, Note(kKeyOff, 0)},
      {6, Note(kC4, 1)},
      {8, Effect(kKeyOffEffect, 0)},
      {10, Note(kC4, 1, kKeyOffEffect, 3)},  // released on tick 3
      {14, Note(kC4, 1)},
      {18, Note(kC4, 1)},
      {20, Note(0, 1, kKeyOffEffect, 0)},  // K00 with an instrument number
      {22, Note(kC4, 1)},
      {24, Effect(kKeyOffEffect, 2)},
      {26, Note(kC4, 1)},
      {27, Effect(kKeyOffEffect, 5)},
      {30, Note(kKeyOff, 0)},
  };
  return TwoChannels(36, Mirrored(cells, 1, 2), {Plain(LoopedSquare(0), 0x400), Sustained(LoopedSquare(255))});
}

// Note delay with key-off, volume column and note memory, on instruments
// without envelope (left) and with a sustained one (right).
XmModule NoteDelay() {
  std::vector<std::pair<int, XmCell>> cells = {
      {0, Note(kC4, 1, kExtended, 0xD3)},
      {2, Note(kKeyOff, 0, kExtended, 0xD2)},  // delayed release
      {4, Note(kC4, 1)},
      {6, Effect(kExtended, 0xD2)},  // no note: the latched note again
      {8, Note(kC4, 1, kExtended, 0xD3, 0x20)},  // volume column with the delay
      {10, Note(kE4, 0, kExtended, 0xD2, 0x48)},  // no instrument number
      {14, Note(kC4, 1)},
      {15, Note(kKeyOff, 0)},
      {16, Note(0, 1, kExtended, 0xD2)},  // instrument number only, delayed
      {18, XmCell{0, 0, 0x18, kExtended, 0xD1}},
      {20, Note(kKeyOff, 0)},
      {22, Note(kC4, 1, 0, 0, 0x30)},
      {23, Note(kE4, 0, kExtended, 0xD2)},  // keeps the volume of 32
  };
  return TwoChannels(28, Mirrored(cells, 1, 2), {Plain(LoopedSquare(0), 0x400), Sustained(LoopedSquare(255))});
}

// Delayed notes on an instrument whose volume envelope starts low (left),
// against the same notes undelayed (right), a released note fading on under
// the delay of the next one, and ED0.
XmModule NoteDelayEnvelope() {
  std::vector<XmEvent> events = {
      {0, 0, Note(kC4, 1, kExtended, 0xD3)},   {0, 1, Note(kC4, 2)},
      {8, 0, Note(kC4, 1, kExtended, 0xD1)},   {8, 1, Note(kC4, 2)},
      {16, 0, Note(kC4, 1, kExtended, 0xD5)},  {16, 1, Note(kC4, 2)},
      {24, 0, Note(kC4, 1, kKeyOffEffect, 2)}, {25, 0, Note(kC4, 1, kExtended, 0xD5)},
      {24, 1, Note(kC4, 2, kKeyOffEffect, 2)}, {25, 1, Note(kC4, 0, kExtended, 0xD4)},
      {28, 0, Note(kC4, 1, kExtended, 0xD0)},  {30, 1, Note(kC4, 2, kExtended, 0xD0, 0x20)},
  };
  return TwoChannels(32, events, {RisingEnvelope(LoopedSquare(0)), RisingEnvelope(LoopedSquare(255))});
}

// Sample offsets inside, at and beyond the end of an 8-bit (left) and a
// 16-bit sample (right); 9xx on a row without a note and beside a
// volume-column tone portamento, which move no later note. (Beyond the end
// of a looped sample the peers differ: xmp plays the loop, openmpt123 does
// not.)
XmModule SampleOffset() {
  std::vector<std::pair<int, XmCell>> cells = {
      {0, Note(kC4, 1, kOffset, 0x08)},
      {4, Note(kC4, 1, kOffset, 0x10)},  // 4096: at the end
      {8, Note(kC4, 1, kOffset, 0x14)},  // beyond it
      {12, Note(kC4, 1)},
      {14, Note(kC4, 0, kOffset, 0)},  // memory: beyond the end again
      {16, Note(kC4, 1, kOffset, 0x04)},
      {18, Note(kE4, 0, kTonePorta, 0x08)},
      {19, Note(kG4, 0, kOffset, 0x0A)},
      {20, Note(kE4, 1, kTonePorta, 0x00)},
      {22, Effect(kOffset, 0x04)},  // no note
      {24, Note(kC4, 1)},
      {26, Effect(kOffset, 0xFF)},  // no note, beyond the end
      {28, Note(kC4, 1)},
      {30, Note(kE4, 0, kOffset, 0x06, 0xF8)},  // volume-column portamento
      {32, Note(kC4, 1)},
  };
  return TwoChannels(40, Mirrored(cells, 1, 2), {Plain(FallingSquare(0)), Plain(FallingSquare(255, true))});
}

// Tone portamento on channels that have played nothing yet, after an
// instrument number alone, and after a cut note.
XmModule PortaNoSample() {
  std::vector<XmEvent> events = {
      {0, 0, Note(kC4, 1, kTonePorta, 0x10)},  {4, 0, Note(kE4, 1, kTonePorta, 0x10)},
      {0, 1, XmCell{0, 2, 0, 0, 0}},           {2, 1, Note(kC4, 0, kTonePorta, 0x10)},
      {4, 1, Note(kE4, 2, kTonePorta, 0x10)},  {8, 0, Note(kC4, 1)},
      {8, 1, Note(kC4, 2)},                    {12, 0, Note(kE4, 0, kExtended, 0xC0)},
      {14, 0, Note(kG4, 1, kTonePorta, 0x10)}, {16, 0, Effect(kExtended, 0x92)},
      {12, 1, Note(kE4, 0, kExtended, 0xC0)},  {14, 1, Note(kG4, 2, kTonePorta, 0x10)},
      {16, 1, Effect(kExtended, 0xD2)},
  };
  return TwoChannels(20, events, {Plain(LoopedSquare(0)), Plain(LoopedSquare(255))});
}

// Tremor across rows, with its memory, and the silence a tremor leaves until
// a volume is set (a slide does not end it).
XmModule Tremor() {
  std::vector<XmEvent> events = {
      {0, 0, Note(kC4, 1, kTremor, 0x31)},  {1, 0, Effect(kTremor, 0)},     {2, 0, Effect(kTremor, 0)},
      {3, 0, Effect(kTremor, 0)},           {4, 0, Effect(0, 0)},           {6, 0, Note(kC4, 1, kTremor, 0x12)},
      {7, 0, Effect(kTremor, 0x00)},        {8, 0, Effect(kTremor, 0x00)},  {9, 0, Effect(0, 0)},
      {12, 0, Note(kC4, 1, kTremor, 0x11)}, {13, 0, Note(kC4, 1, kTremor, 0x11)},
      {14, 0, Effect(kTremor, 0x12)},       {15, 0, Volume(0x30)},
      {0, 1, Note(kC4, 2, kTremor, 0x03)},  {1, 1, Effect(kTremor, 0)},     {2, 1, Effect(kTremor, 0x20)},
      {3, 1, Effect(kTremor, 0)},           {4, 1, Effect(kTremor, 0x12)},  {6, 1, Effect(kSetVolume, 0x20)},
      {8, 1, Note(kC4, 2, kTremor, 0x23)},  {10, 1, Effect(kVolumeSlide, 0x01)},
  };
  return TwoChannels(16, events, {Plain(LoopedSquare(0)), Plain(LoopedSquare(255))});
}

// Retriggers (E9x and Rxy) of a note that fades out after its release, on
// an instrument with a sustained envelope (left) and one without (right).
XmModule RetriggerFadeout() {
  std::vector<std::pair<int, XmCell>> cells = {
      {0, Note(kC4, 1)},
      {2, Note(kKeyOff, 0)},
      {3, Effect(kExtended, 0x93)},
      {6, Note(kC4, 1)},
      {8, Note(kKeyOff, 0)},
      {12, Note(kC4, 1, kMultiRetrig, 0x82)},
      {14, Note(kKeyOff, 0, kMultiRetrig, 0x00)},
      {15, Effect(kMultiRetrig, 0x00)},
      {18, Note(kC4, 1, kExtended, 0x92)},
  };
  return TwoChannels(24, Mirrored(cells, 1, 2), {Sustained(FallingSquare(0)), Plain(LoopedSquare(255), 0x800)});
}

// Instrument numbers on rows without a note, before and after a release,
// with a volume envelope (left) and without (right): the envelope and the
// volume start again, the note is no longer released.
XmModule EnvelopeReset() {
  std::vector<XmEvent> events = {
      {0, 0, Note(kC4, 1)},          {3, 0, XmCell{0, 1, 0, 0, 0}}, {6, 0, Note(kKeyOff, 0)},
      {8, 0, XmCell{0, 1, 0, 0, 0}}, {10, 0, Note(kKeyOff, 0)},     {12, 0, XmCell{0, 1, 0x30, 0, 0}},
      {0, 1, Note(kC4, 2)},          {2, 1, Note(kKeyOff, 0)},      {4, 1, XmCell{0, 2, 0, 0, 0}},
      {6, 1, XmCell{0, 2, 0x20, 0, 0}}, {8, 1, Note(kKeyOff, 0)},   {10, 1, Note(kC4, 2)},
      {12, 1, XmCell{0, 2, 0, 0, 0}},
  };
  return TwoChannels(16, events, {FallingEnvelope(LoopedSquare(0)), Plain(LoopedSquare(255), 0x200)});
}

// Each case on the left, and on the right what it amounts to written plainly.
XmModule SelfCheck() {
  std::vector<XmEvent> events = {
      // Kxx without envelope: a cut on tick xx.
      {0, 0, Note(kC4, 1, kKeyOffEffect, 3)}, {0, 1, Note(kC4, 2, kExtended, 0xC3)},
      // ED0 delays nothing.
      {2, 0, Note(kC4, 1, kExtended, 0xD0, 0x30)}, {2, 1, Note(kC4, 2, 0, 0, 0x30)},
      // EC0 cuts at once.
      {4, 0, Note(kC4, 1, kExtended, 0xC0)}, {4, 1, Note(kC4, 2, kSetVolume, 0)},
      // An offset without a note, or beside a portamento, moves no later note.
      {6, 0, Effect(kOffset, 0x09)},
      {8, 0, Note(kC4, 3)}, {8, 1, Note(kC4, 4)},
      {12, 0, Note(kC4, 3)}, {12, 1, Note(kC4, 4)},
      {13, 0, Note(kE4, 0, kOffset, 0x0A, 0xF8)}, {13, 1, Note(kE4, 0, 0, 0, 0xF8)},
      {16, 0, Note(kC4, 3)}, {16, 1, Note(kC4, 4)},
      // A delayed note without instrument number keeps the channel's volume.
      {22, 0, Note(kC4, 1, 0, 0, 0x28)}, {22, 1, Note(kC4, 2, 0, 0, 0x28)},
      {24, 0, Note(kE4, 0, kExtended, 0xD3)}, {24, 1, Note(kE4, 0, kExtended, 0xD3, 0x28)},
      // An offset at the end sounds nothing.
      {28, 0, Note(kC4, 3, kOffset, 0x10)}, {28, 1, Note(kC4, 4, kSetVolume, 0)},
  };
  return TwoChannels(32, events,
                     {Plain(LoopedSquare(0)), Plain(LoopedSquare(255)), Plain(FallingSquare(0)),
                      Plain(FallingSquare(255))});
}

std::vector<PeerModule> Ft2Modules() {
  return {
      {"ft2-keyoff", PeerCheck::FollowPeers, KeyOff()},
      {"ft2-notedelay", PeerCheck::FollowPeers, NoteDelay()},
      {"ft2-notedelay-envelope", PeerCheck::FollowPeers, NoteDelayEnvelope()},
      {"ft2-offset", PeerCheck::FollowPeers, SampleOffset()},
      {"ft2-porta-nosample", PeerCheck::FollowPeers, PortaNoSample()},
      {"ft2-tremor", PeerCheck::FollowPeers, Tremor()},
      {"ft2-retrigger-fadeout", PeerCheck::FollowPeers, RetriggerFadeout()},
      {"ft2-envelope-reset", PeerCheck::FollowPeers, EnvelopeReset()},
      {"ft2-selfcheck", PeerCheck::LeftFollowsRight, SelfCheck()},
  };
}

const bool kAdded = AddPeerModules(Ft2Modules);

}  // namespace
