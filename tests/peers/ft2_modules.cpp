// FT2 behaviours that stored modules rely on, one module per area: key-off,
// note delay, sample offset, tone portamento before any sample, tremor,
// retriggers of fading notes and instrument numbers without a note. Each
// plays its cases on a channel panned left and, with another kind of
// instrument, on one panned right, and holds only cases on which xmp and
// openmpt123 agree. ft2-selfcheck and the self-checking modules after it
// (note-off beside a volume, K00 beside a note, envelope positions,
// instrument numbers that name nothing, delays, memories, E90) play each
// case on the left and its plain equivalent on the right.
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

// --- self-checking cases: each on the left, its plain equivalent on the right --

constexpr uint8_t kEnvelopePosition = 21;
constexpr uint8_t kNoInstrument = 0x7F;  // a number the modules do not use

XmCell Instrument(uint8_t instrument, uint8_t volume = 0) { return XmCell{0, instrument, volume, 0, 0}; }

// Volume envelope held flat at 64, without sustain: a key-off only starts
// the fade-out.
XmInstrument Flat(XmSample sample, uint16_t fadeout) {
  XmInstrument ins = Plain(std::move(sample), fadeout);
  ins.vol = {.points = {{0, 64}, {100, 64}}, .type = 1};
  return ins;
}

// A note-off beside a volume-column volume on an instrument without
// envelope (left) cuts the note and the volume brings it back, fading; on
// the right the same with a flat envelope, where a key-off does not cut.
XmModule KeyOffVolume() {
  std::vector<std::pair<int, XmCell>> cells = {
      {0, Note(kC4, 1)},  {4, Note(kKeyOff, 0, 0, 0, 0x30)},
      {12, Note(kC4, 1)}, {16, Note(0, 0, kKeyOffEffect, 0, 0x30)},
      {24, Note(kC4, 1)}, {28, Note(kKeyOff, 0, kExtended, 0xD0, 0x30)},
  };
  return TwoChannels(36, Mirrored(cells, 1, 2), {Plain(LoopedSquare(0), 0x400), Flat(LoopedSquare(255), 0x400)});
}

// A square wave that falls from 120 to 40 over 2048 samples and then holds
// 40 in a loop: a note started again shows as a jump back up.
XmSample DecayThenLoop(uint8_t panning) {
  std::vector<int32_t> values(2080);
  for (int i = 0; i < 2080; ++i) {
    int32_t amplitude = i < 2048 ? 120 - (80 * i) / 2048 : 40;
    values[i] = (i / 16) % 2 == 0 ? amplitude : -amplitude;
  }
  XmSample s = Sample8(values, 1, 2048, 32);
  s.panning = panning;
  return s;
}

// K00 beside a note acts as a note-off (the note is not played), with and
// without an instrument number; a note-off with an instrument number and a
// note delay sounds on like the instrument number alone. Instruments 1 and
// 2 have no envelope, 3 and 4 a sustained one.
XmModule KeyOffNote() {
  std::vector<XmEvent> events;
  auto pair = [&](int row, XmCell left, XmCell right) {
    events.push_back({row, 0, left});
    events.push_back({row, 1, right});
  };
  for (uint8_t i : {1, 3}) {
    uint8_t l = i, r = static_cast<uint8_t>(i + 1);
    int at = i == 1 ? 0 : 32;
    pair(at, Note(kC4, l), Note(kC4, r));
    pair(at + 4, Note(kE4, l, kKeyOffEffect, 0), Note(kKeyOff, r));
    pair(at + 10, Note(kC4, l), Note(kC4, r));
    pair(at + 14, Note(kE4, 0, kKeyOffEffect, 0), Note(kKeyOff, 0));
    pair(at + 20, Note(kC4, l), Note(kC4, r));
    pair(at + 22, Note(kKeyOff, l, kExtended, 0xD1), Instrument(r));
    pair(at + 26, Note(kKeyOff, 0), Note(kKeyOff, 0));
  }
  return TwoChannels(64, events,
                     {Plain(DecayThenLoop(0), 0x400), Plain(DecayThenLoop(255), 0x400), Sustained(DecayThenLoop(0)),
                      Sustained(DecayThenLoop(255))});
}

// Lxx onto a sustain point holds there until the release: at point 1
// (left) against an envelope that starts there (right), and at point 0
// (L00). And the panning envelope moves along when the volume envelope has
// its sustain flag: channel 2 pans from the centre to the right after L20,
// channel 3 plainly from the centre to the left, so both sides stay equal.
XmModule EnvelopePosition() {
  XmInstrument atPoint1 = Plain(LoopedSquare(0), 0x400);
  atPoint1.vol = {.points = {{0, 64}, {8, 32}, {24, 8}}, .sustain = 1, .type = 3};
  XmInstrument fromPoint1 = Plain(LoopedSquare(255), 0x400);
  fromPoint1.vol = {.points = {{0, 32}, {16, 8}}, .sustain = 0, .type = 3};
  XmInstrument atPoint0 = Plain(LoopedSquare(0), 0x400);
  atPoint0.vol = {.points = {{0, 16}, {8, 48}, {24, 8}}, .sustain = 0, .type = 3};
  XmInstrument atPoint0Right = atPoint0;
  atPoint0Right.samples[0].panning = 255;
  XmInstrument panRight = Plain(LoopedSquare(128));
  panRight.vol = {.points = {{0, 64}, {200, 64}}, .sustain = 1, .type = 3};
  panRight.pan = {.points = {{0, 0}, {64, 64}}, .type = 1};
  XmInstrument panLeft = panRight;
  panLeft.pan = {.points = {{0, 32}, {32, 0}}, .type = 1};
  XmModule m = TwoChannels(48, {
      {0, 0, Note(kC4, 1, kEnvelopePosition, 8)}, {0, 1, Note(kC4, 2)},
      {8, 0, Note(kKeyOff, 0)},                   {8, 1, Note(kKeyOff, 0)},
      {16, 0, Note(kC4, 3, kEnvelopePosition, 0)}, {16, 1, Note(kC4, 4)},
      {24, 0, Note(kKeyOff, 0)},                  {24, 1, Note(kKeyOff, 0)},
      {32, 2, Note(kC4, 5, kEnvelopePosition, 32)}, {32, 3, Note(kC4, 6)},
  }, {atPoint1, fromPoint1, atPoint0, atPoint0Right, panRight, panLeft});
  m.channels = 4;
  return m;
}

// Instrument numbers that name nothing (127, 128, and an instrument without
// samples): with a note the channel goes silent, alone they change nothing
// of the note that plays, and a later note without a number plays nothing.
XmModule InstrumentNone() {
  XmInstrument empty;
  std::vector<XmEvent> events = {
      {0, 0, Note(kC4, 1)},  {0, 1, Note(kC4, 2)},
      {4, 0, Note(kC4, kNoInstrument)}, {4, 1, Note(kC4, 2, kSetVolume, 0)},
      {8, 0, Note(kC4, 1)},  {8, 1, Note(kC4, 2)},
      {12, 0, Note(kC4, 0x80)}, {12, 1, Note(kC4, 2, kSetVolume, 0)},
      {16, 0, Note(kC4, 1)},  {16, 1, Note(kC4, 2)},
      {20, 0, Note(kC4, 3)},  {20, 1, Note(kC4, 2, kSetVolume, 0)},
      {24, 0, Note(kC4, 1, 0, 0, 0x30)}, {24, 1, Note(kC4, 2, 0, 0, 0x30)},
      {28, 0, Instrument(kNoInstrument)}, {28, 1, Instrument(2)},
      {32, 0, Instrument(3)}, {32, 1, Instrument(2)},
      {36, 0, Instrument(0x80)}, {36, 1, Instrument(2)},
      {40, 0, Note(kE4, 0)},  {40, 1, Note(kE4, 2, kSetVolume, 0)},
  };
  return TwoChannels(48, events, {Plain(LoopedSquare(0)), Plain(LoopedSquare(255)), empty});
}

// A note delay at or beyond the speed beside a pattern delay (channel 2)
// never starts: the note before plays on, as on the right without it.
XmModule NoteDelayRepeat() {
  XmModule m = TwoChannels(40, {
      {0, 0, Note(kC4, 1, kExtended, 0xD7)}, {0, 2, Effect(kExtended, 0xE1)},
      {4, 0, Note(kC4, 1, kExtended, 0xD6)}, {4, 2, Effect(kExtended, 0xE2)},
      {8, 0, Note(kC4, 1, kExtended, 0xDB)}, {8, 2, Effect(kExtended, 0xE2)},
      {12, 0, Note(kC4, 1, 0, 0, 0x20)},    {12, 1, Note(kC4, 2, 0, 0, 0x20)},
      {16, 0, Note(kE4, 1, kExtended, 0xD8)}, {16, 2, Effect(kExtended, 0xE1)},
      {20, 0, Note(kE4, 0, kExtended, 0xD6)}, {20, 2, Effect(kExtended, 0xE3)},
      {24, 0, Note(kKeyOff, 0)},            {24, 1, Note(kKeyOff, 0)},
  }, {Plain(LoopedSquare(0)), Plain(LoopedSquare(255))});
  m.channels = 3;
  return m;
}

// A note delay without a note restarts the latched note (left) as one with
// the note does (right), keeping or setting the volume.
XmModule NoteDelayMemory() {
  std::vector<XmEvent> events = {
      {0, 0, Note(kC4, 1)},                     {0, 1, Note(kC4, 2)},
      {4, 0, Effect(kExtended, 0xD2)},          {4, 1, Note(kC4, 0, kExtended, 0xD2)},
      {8, 0, Note(kC4, 1, 0, 0, 0x20)},         {8, 1, Note(kC4, 2, 0, 0, 0x20)},
      {12, 0, Effect(kExtended, 0xD2)},         {12, 1, Note(kC4, 0, kExtended, 0xD2)},
      {16, 0, XmCell{0, 0, 0x30, kExtended, 0xD3}}, {16, 1, XmCell{kC4, 0, 0x30, kExtended, 0xD3}},
      {20, 0, XmCell{0, 1, 0, kExtended, 0xD2}},  {20, 1, XmCell{kC4, 2, 0, kExtended, 0xD2}},
  };
  return TwoChannels(28, events, {Plain(FallingSquare(0)), Plain(FallingSquare(255))});
}

// EA and EB keep separate memories (left) against the volumes set plainly
// (right): 48, +4, -8, +4, -8, -8, +4.
XmModule FineVolumeMemories() {
  std::vector<XmEvent> events = {
      {0, 0, Note(kC4, 1, 0, 0, 0x40)}, {2, 0, Effect(kExtended, 0xA4)},  {4, 0, Effect(kExtended, 0xB8)},
      {6, 0, Effect(kExtended, 0xA0)},  {8, 0, Effect(kExtended, 0xB0)},  {10, 0, Effect(kExtended, 0xB0)},
      {12, 0, Effect(kExtended, 0xA0)},
      {0, 1, Note(kC4, 2, 0, 0, 0x40)}, {2, 1, Volume(0x44)}, {4, 1, Volume(0x3C)},
      {6, 1, Volume(0x40)},             {8, 1, Volume(0x38)}, {10, 1, Volume(0x30)}, {12, 1, Volume(0x34)},
  };
  return TwoChannels(16, events, {Plain(LoopedSquare(0)), Plain(LoopedSquare(255))});
}

// 9xx beside a volume-column tone portamento stores no offset: the next 900
// starts where the last applied offset did.
XmModule OffsetMemory() {
  std::vector<XmEvent> events = {
      {0, 0, Note(kC4, 1, kOffset, 0x04)},      {0, 1, Note(kC4, 2, kOffset, 0x04)},
      {2, 0, Note(kE4, 0, kOffset, 0x0C, 0xF1)}, {2, 1, Note(kE4, 0, 0, 0, 0xF1)},
      {4, 0, Note(kC4, 1, kOffset, 0)},         {4, 1, Note(kC4, 2, kOffset, 0x04)},
      {8, 0, Note(kC4, 1, kOffset, 0x08)},      {8, 1, Note(kC4, 2, kOffset, 0x08)},
      {10, 0, Note(kG4, 0, kOffset, 0x02, 0xF4)}, {10, 1, Note(kG4, 0, 0, 0, 0xF4)},
      {12, 0, Note(kC4, 1, kOffset, 0)},        {12, 1, Note(kC4, 2, kOffset, 0x08)},
  };
  return TwoChannels(16, events, {Plain(FallingSquare(0)), Plain(FallingSquare(255))});
}

// E90 starts the latched note on tick 0 (left) as a note without an
// instrument number does (right), with an instrument number and a volume,
// and beside a volume-column portamento, which it overrides.
XmModule RetriggerZero() {
  std::vector<XmEvent> events = {
      {0, 0, Note(kC4, 1)},                         {0, 1, Note(kC4, 2)},
      {4, 0, Effect(kExtended, 0x90)},              {4, 1, Note(kC4, 0)},
      {8, 0, XmCell{0, 1, 0x20, kExtended, 0x90}},  {8, 1, XmCell{kC4, 2, 0x20, 0, 0}},
      {12, 0, Note(kE4, 1, kExtended, 0x90, 0xF1)}, {12, 1, Note(kE4, 2)},
      {16, 0, Note(kKeyOff, 0, kExtended, 0x90)},   {16, 1, Note(kKeyOff, 0)},
  };
  return TwoChannels(20, events, {Plain(FallingSquare(0), 0x200), Plain(FallingSquare(255), 0x200)});
}

// An instrument number without a note on looped samples with a fade-out:
// after a release it starts the note's volume and fade afresh, taking the
// volume of the sample that plays even when the number names another
// instrument (3 and 4 have volume 24).
XmModule InstrumentAfterRelease() {
  XmInstrument quiet = Plain(LoopedSquare(0), 0x100);
  quiet.samples[0].volume = 24;
  XmInstrument quietRight = quiet;
  quietRight.samples[0].panning = 255;
  std::vector<XmEvent> events = {
      {0, 0, Note(kC4, 1)},       {0, 1, Note(kC4, 2)},
      {2, 0, Note(kKeyOff, 0)},   {2, 1, Note(kKeyOff, 0)},
      {4, 0, Instrument(1)},      {4, 1, Note(kC4, 2)},
      {6, 0, Note(kKeyOff, 0)},   {6, 1, Note(kKeyOff, 0)},
      {8, 0, Instrument(3)},      {8, 1, Note(kC4, 2)},
      {12, 0, Note(kC4, 1, kExtended, 0xC0)}, {12, 1, Note(kC4, 2, kExtended, 0xC0)},
  };
  return TwoChannels(16, events, {Plain(LoopedSquare(0), 0x200), Plain(LoopedSquare(255), 0x200), quiet, quietRight});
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
      {"ft2-keyoff-volume", PeerCheck::LeftFollowsRight, KeyOffVolume()},
      {"ft2-keyoff-note", PeerCheck::LeftFollowsRight, KeyOffNote()},
      {"ft2-envelope-position", PeerCheck::LeftFollowsRight, EnvelopePosition()},
      {"ft2-instrument-none", PeerCheck::LeftFollowsRight, InstrumentNone()},
      {"ft2-notedelay-repeat", PeerCheck::LeftFollowsRight, NoteDelayRepeat()},
      {"ft2-notedelay-memory", PeerCheck::LeftFollowsRight, NoteDelayMemory()},
      {"ft2-finevolume-memories", PeerCheck::LeftFollowsRight, FineVolumeMemories()},
      {"ft2-offset-memory", PeerCheck::LeftFollowsRight, OffsetMemory()},
      {"ft2-retrigger-zero", PeerCheck::LeftFollowsRight, RetriggerZero()},
      {"ft2-instrument-after-release", PeerCheck::LeftFollowsRight, InstrumentAfterRelease()},
  };
}

const bool kAdded = AddPeerModules(Ft2Modules);

}  // namespace
