// Impulse Tracker ITs, one per effect family and per rule: volumes and
// their slides (note, channel, global, volume column), pitch slides (linear
// and Amiga) shown by how long a one-shot lasts, tone portamento, vibrato
// and tremolo, tremor, the sample offset, speed, tempo and its slides,
// breaks, jumps, loops and delays, retrigger, cut and note delay, panning,
// compressed samples, and in instrument mode new-note actions, duplicate
// checks, past-note actions, envelopes and fade-outs. Each sounds its cases
// on samples that show them in the loudness over time (a steady looped
// square for volumes, a square that fades over a one-shot for pitch and
// offsets), and holds only cases on which xmp and openmpt123 agree.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/peers/peer_modules.h"
#include "tests/support/it_builder.h"

namespace {

enum : uint8_t {
  A = 1, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z
};
constexpr int kNone = -1;
constexpr int kOff = 255, kCut = 254;

PeerModule ItPeerModule(std::string name, const ItTestModule& module, PeerCheck check = PeerCheck::FollowPeers) {
  PeerModule entry{std::move(name), check, XmModule{}};
  entry.image = BuildIt(module);
  entry.extension = "it";
  return entry;
}

// A square whose level falls from `level` to 0 over `length` points.
ItTestSample FadingSquare(uint32_t length, int16_t level = 24000) {
  ItTestSample s;
  s.name = "fading square";
  s.left.resize(length);
  for (uint32_t i = 0; i < length; ++i) {
    const int32_t v = level - int32_t(int64_t{level} * i / length);
    s.left[i] = int16_t((i / 16) % 2 == 0 ? v : -v);
  }
  return s;
}

ItTestSample SteadySquare() {
  ItTestSample s;
  s.name = "steady square";
  s.left = ItSquare(2048, 32, 20000);
  s.loop = true;
  s.loopEnd = 2048;
  return s;
}

constexpr uint8_t kSteady = 1, kFading = 2;

ItTestModule Base(uint16_t rows = 64) {
  ItTestModule m;
  m.samples = {SteadySquare(), FadingSquare(16384)};
  m.patterns = {ItTestPattern{rows, {}}};
  return m;
}

ItTestCell Note(uint16_t row, uint8_t channel, int note, uint8_t sample, int volume = kNone, uint8_t effect = 0,
                uint8_t param = 0) {
  return ItTestCell{row, channel, note, sample, volume, effect, param};
}
ItTestCell Fx(uint16_t row, uint8_t channel, uint8_t effect, uint8_t param, int volume = kNone) {
  return ItTestCell{row, channel, kNone, 0, volume, effect, param};
}
ItTestCell Vol(uint16_t row, uint8_t channel, int volume) { return ItTestCell{row, channel, kNone, 0, volume}; }

// Note volume: set, slides with memory, fine slides, the volume column's
// set, fine and normal slides.
ItTestModule VolumeModule() {
  ItTestModule m = Base();
  m.patterns[0].cells = {
      Note(0, 0, 60, kSteady, 32), Fx(2, 0, D, 0x04), Fx(3, 0, D, 0x00), Fx(4, 0, D, 0x20), Fx(6, 0, D, 0x00),
      Fx(8, 0, D, 0x3F), Fx(9, 0, D, 0x00), Fx(10, 0, D, 0xF8), Vol(12, 0, 20), Vol(14, 0, 65 + 9),
      Vol(15, 0, 65), Vol(16, 0, 85 + 4), Vol(18, 0, 95 + 6), Vol(20, 0, 75 + 5), Note(22, 0, 60, kSteady),
      Fx(24, 0, D, 0x0F), Fx(26, 0, D, 0xF0), Fx(28, 0, C, 0x00),
  };
  return m;
}

// Channel volume (Mxx, Nxy) and global volume (Vxx, Wxy) beside the note's.
ItTestModule ChannelAndGlobalVolumeModule() {
  ItTestModule m = Base();
  m.channelVolume[1] = 32;
  m.patterns[0].cells = {
      Note(0, 0, 60, kSteady), Fx(2, 0, M, 0x20), Fx(4, 0, N, 0x02), Fx(6, 0, N, 0x00), Fx(8, 0, N, 0x40),
      Fx(10, 0, N, 0xF4), Note(12, 1, 60, kSteady), Fx(14, 0, V, 0x40), Fx(16, 0, W, 0x04), Fx(18, 0, W, 0x00),
      Fx(20, 0, W, 0x80), Fx(22, 0, V, 0x80), Fx(24, 0, W, 0xF8), Fx(28, 0, C, 0x00),
  };
  return m;
}

// Pitch slides: a one-shot lasts as long as its pitch lets it. Linear or
// Amiga slides by the header.
ItTestModule PitchModule(bool linear) {
  ItTestModule m = Base();
  m.flags = linear ? (1 | 8) : 1;
  m.patterns[0].cells = {
      Note(0, 0, 48, kFading),  Fx(1, 0, E, 0x08), Fx(2, 0, E, 0x00), Note(8, 0, 48, kFading),
      Fx(9, 0, F, 0x10),        Fx(10, 0, F, 0xF8), Fx(11, 0, F, 0xE8), Note(16, 0, 36, kFading),
      Note(20, 0, 60, 0, kNone, G, 0x20), Fx(21, 0, G, 0x00), Note(30, 0, 48, kFading),
      Vol(31, 0, 115 + 5),      Vol(32, 0, 105 + 3), Fx(40, 0, C, 0x00),
  };
  return m;
}

// Vibrato (Hxy, Uxy, the volume column's) and tremolo (Rxy) on the
// steady square; tremor (Ixy) cuts it into pieces.
ItTestModule OscillatorModule() {
  ItTestModule m = Base();
  m.patterns[0].cells = {
      Note(0, 0, 60, kSteady), Fx(1, 0, R, 0x48), Fx(2, 0, R, 0x00), Fx(3, 0, R, 0x00), Fx(4, 0, R, 0x8F),
      Fx(6, 0, S, 0x42), Fx(7, 0, R, 0x00), Fx(8, 0, R, 0x00), Fx(10, 0, I, 0x21), Fx(11, 0, I, 0x00),
      Fx(12, 0, I, 0x13), Fx(14, 0, H, 0x48), Fx(15, 0, U, 0x4F), Vol(16, 0, 203 + 5), Fx(20, 0, C, 0x00),
  };
  return m;
}

// The sample offset (Oxx with memory, SAx above 64K), past the end (the
// offset ignored). xmp parts from openmpt123 here: it starts the first
// note without its offset, applies SAx's high part to a note without Oxx and
// leaves a note past the end silent; openmpt123 is followed.
ItTestModule OffsetModule() {
  ItTestModule m = Base();
  m.samples[1] = FadingSquare(100000);
  m.patterns[0].cells = {
      Note(0, 0, 60, kFading, kNone, O, 0x40), Note(8, 0, 60, kFading, kNone, O, 0x00),
      Note(16, 0, 60, kFading, kNone, S, 0xA1), Note(24, 0, 60, kFading, kNone, O, 0x20),
      Note(32, 0, 60, kFading, kNone, O, 0xF0),  // 0x1F000 + 64K: past the end
      Note(40, 0, 60, kFading, kNone, S, 0xA0), Fx(40, 1, O, 0x10), Fx(48, 0, C, 0x00),
  };
  m.patterns[0].cells[6] = Note(40, 0, 60, kFading, kNone, O, 0x10);
  return m;
}

// Speed, tempo and its slides, the pattern delay: the song's length.
// Where the peers part, nothing is asserted here: T00 after a tempo slide
// slides on for xmp (and for us) and does nothing for openmpt123; S6x adds
// its ticks once for openmpt123 (and for us), more for xmp.
ItTestModule TimingModule() {
  ItTestModule m = Base(32);
  m.patterns[0].cells = {
      Note(0, 0, 60, kSteady), Fx(2, 0, A, 0x03), Fx(4, 0, T, 0x60), Fx(6, 0, T, 0x18),
      Fx(9, 0, T, 0x04), Fx(11, 0, A, 0x08), Fx(12, 0, S, 0xE3), Fx(16, 0, T, 0x7D),
      Vol(18, 0, 0), Note(20, 0, 60, kSteady), Vol(22, 0, 0), Note(24, 0, 60, kSteady), Vol(26, 0, 0),
  };
  return m;
}

// Breaks (Cxx's row in hex), jumps (Bxx by the file's orders, "+++"
// skipped) and pattern loops (SBx).
ItTestModule FlowModule() {
  ItTestModule m = Base(32);
  m.orders = {0, 254, 1, 2, 255};
  m.patterns.push_back(ItTestPattern{32, {}});
  m.patterns.push_back(ItTestPattern{32, {}});
  m.patterns[0].cells = {Note(0, 0, 60, kSteady), Fx(4, 0, S, 0xB0), Vol(5, 0, 20), Vol(6, 0, 64),
                         Fx(7, 0, S, 0xB2), Fx(10, 0, C, 0x10)};
  m.patterns[1].cells = {Vol(16, 0, 32), Vol(20, 0, 64), Fx(24, 0, B, 0x04)};
  m.patterns[2].cells = {Vol(4, 0, 10), Vol(8, 0, 0), Fx(12, 0, C, 0x00)};
  return m;
}

// Retrigger (Qxy with its volume changes), note cut (SCx) and note delay
// (SDx) on the fading one-shot.
ItTestModule RetrigCutDelayModule() {
  ItTestModule m = Base();
  m.patterns[0].cells = {
      Note(0, 0, 60, kFading, kNone, Q, 0x03), Fx(1, 0, Q, 0x00), Fx(2, 0, Q, 0x82), Fx(3, 0, Q, 0x00),
      Note(6, 0, 60, kFading, kNone, S, 0xC3), Note(8, 0, 60, kFading, kNone, S, 0xD3),
      Note(10, 0, 60, kFading, kNone, S, 0xC0), Note(12, 0, 60, kFading), Note(14, 0, kCut, 0),
      Note(16, 0, 60, kFading, kNone, Q, 0xE2), Note(18, 0, 60, kFading, kNone, Q, 0x64), Fx(20, 0, C, 0x00),
  };
  return m;
}

// Panning: Xxx, S8x, the volume column, slides; surround is heard in the
// centre.
ItTestModule PanningModule() {
  ItTestModule m = Base();
  m.channelPan[1] = 0;
  m.patterns[0].cells = {
      Note(0, 0, 60, kSteady), Note(0, 1, 67, kSteady, 20), Fx(2, 0, X, 0x00), Fx(4, 0, X, 0xFF),
      Fx(6, 0, S, 0x84), Vol(8, 0, 128 + 60), Fx(10, 0, P, 0x40), Fx(12, 0, P, 0x04), Fx(14, 0, P, 0xF2),
      Fx(16, 0, S, 0x91), Fx(18, 0, X, 0x80), Fx(20, 0, C, 0x00),
  };
  return m;
}

// Compressed samples (2.14 and 2.15, 8 and 16 bits) beside their raw selves.
ItTestModule CompressedModule() {
  ItTestModule m = Base();
  std::vector<int16_t> wave(40000);
  for (size_t i = 0; i < wave.size(); ++i)
    wave[i] = int16_t((int32_t((i * 37) % 4000) - 2000) * 6 * int32_t(40000 - i) / 40000);
  m.samples.clear();
  for (int compression : {0, 214, 215, 0, 214, 215}) {
    ItTestSample s;
    s.left = wave;
    s.sixteenBit = m.samples.size() >= 3;
    if (!s.sixteenBit)
      for (int16_t& v : s.left) v = int16_t(uint16_t(v) & 0xFF00);
    s.compression = compression;
    m.samples.push_back(s);
  }
  for (uint8_t i = 0; i < 6; ++i) m.patterns[0].cells.push_back(Note(uint16_t(8 * i), 0, 60, uint8_t(i + 1)));
  m.patterns[0].cells.push_back(Fx(56, 0, C, 0));
  return m;
}

ItTestModule InstrumentBase() {
  ItTestModule m = Base();
  ItTestInstrument in;
  in.sample = kSteady;
  in.fadeout = 32;
  m.instruments = {in};
  return m;
}

// New-note actions: the old note cut, going on, released or fading beside
// the new one on the same channel, then past-note actions.
ItTestModule NewNoteActionModule() {
  ItTestModule m = InstrumentBase();
  for (uint8_t nna = 0; nna < 4; ++nna) {
    ItTestInstrument in = m.instruments[0];
    in.nna = nna;
    in.volume.flags = 1 | 4;
    in.volume.points = {{0, 64}, {4, 48}, {20, 16}, {30, 0}};
    in.volume.sustainStart = in.volume.sustainEnd = 1;
    if (nna == 0) m.instruments[0] = in;
    else m.instruments.push_back(in);
  }
  auto& cells = m.patterns[0].cells;
  for (uint8_t i = 0; i < 4; ++i) {
    const uint16_t row = uint16_t(12 * i);
    cells.push_back(Note(row, 0, 60, uint8_t(i + 1), 48));
    cells.push_back(Note(uint16_t(row + 2), 0, 67, uint8_t(i + 1), 24));
    cells.push_back(Note(uint16_t(row + 4), 0, 72, uint8_t(i + 1), 24));
    cells.push_back(Note(uint16_t(row + 8), 0, kOff, 0));
  }
  cells.push_back(Note(48, 0, 60, 2, 48));
  cells.push_back(Note(50, 0, 67, 2, 24));
  cells.push_back(Fx(52, 0, S, 0x70));
  cells.push_back(Fx(56, 0, C, 0x00));
  return m;
}

// Duplicate checks: the same note again cuts, releases or fades the one
// before; another note does not.
ItTestModule DuplicateCheckModule() {
  ItTestModule m = InstrumentBase();
  m.instruments[0].nna = 1;
  m.instruments[0].fadeout = 64;
  for (uint8_t dca = 0; dca < 3; ++dca) {
    ItTestInstrument in = m.instruments[0];
    in.dct = 1;
    in.dca = dca;
    m.instruments.push_back(in);
  }
  auto& cells = m.patterns[0].cells;
  for (uint8_t i = 0; i < 4; ++i) {
    const uint16_t row = uint16_t(12 * i);
    cells.push_back(Note(row, 0, 60, uint8_t(i + 1), 32));
    cells.push_back(Note(uint16_t(row + 3), 0, 60, uint8_t(i + 1), 32));
    cells.push_back(Note(uint16_t(row + 6), 0, 64, uint8_t(i + 1), 32));
    cells.push_back(Note(uint16_t(row + 10), 0, kCut, 0));
    cells.push_back(Fx(uint16_t(row + 10), 0, S, 0x70));
  }
  cells.push_back(Fx(48, 0, C, 0x00));
  return m;
}

// Envelopes: a volume envelope's loop and sustain loop, released by a note
// off, the fade-out after it; a panning envelope.
ItTestModule EnvelopeModule() {
  ItTestModule m = InstrumentBase();
  ItTestInstrument& in = m.instruments[0];
  in.fadeout = 48;
  in.volume.flags = 1 | 2 | 4;
  in.volume.points = {{0, 0}, {6, 64}, {12, 16}, {24, 48}, {36, 8}, {48, 40}};
  in.volume.sustainStart = 1;
  in.volume.sustainEnd = 2;
  in.volume.loopStart = 3;
  in.volume.loopEnd = 5;
  ItTestInstrument pan;
  pan.sample = kSteady;
  pan.panning.flags = 1 | 2;
  pan.panning.points = {{0, -32}, {12, 32}, {24, -32}};
  pan.panning.loopStart = 0;
  pan.panning.loopEnd = 2;
  m.instruments.push_back(pan);
  m.patterns[0].cells = {Note(0, 0, 60, 1), Note(12, 0, kOff, 0), Note(32, 0, 60, 1), Note(34, 0, kOff, 0),
                         Note(40, 1, 60, 2, 32), Fx(56, 0, C, 0x00)};
  return m;
}

// The resonant filter: an instrument's cutoff and resonance, Zxx through
// the default macros (Z00 ... Z7F the cutoff, Z80 ... Z8F the resonance),
// the filter envelope, on a bright square whose loudness the cutoff shows.
ItTestModule FilterModule() {
  ItTestModule m = InstrumentBase();
  m.samples[0].left = ItSquare(2048, 8, 20000);
  ItTestInstrument& in = m.instruments[0];
  in.filterCutoff = 0x80 | 48;
  in.filterResonance = 0x80 | 0;
  ItTestInstrument swept = in;
  swept.filterCutoff = 0x80 | 127;
  swept.pitch.flags = 1 | 0x80;
  swept.pitch.points = {{0, 32}, {36, -32}};
  m.instruments.push_back(swept);
  auto& cells = m.patterns[0].cells;
  cells = {Note(0, 0, 60, 1), Fx(4, 0, Z, 0x7F), Fx(6, 0, Z, 0x60), Fx(8, 0, Z, 0x40), Fx(10, 0, Z, 0x20),
           Fx(12, 0, Z, 0x10), Fx(14, 0, Z, 0x40), Fx(15, 0, Z, 0x8C), Fx(17, 0, Z, 0x80), Note(20, 0, 60, 2),
           Fx(32, 0, C, 0x00)};
  return m;
}

// Pitch, one tone at a time: notes over three octaves and a sample's C5
// speed, slides up and down (fine and extra fine too), tone portamento,
// vibrato, arpeggio and a sample's own vibrato, in linear and Amiga slides.
ItTestModule PitchToneModule(bool linear) {
  ItTestModule m = Base();
  m.flags = linear ? (1 | 8) : 1;
  m.samples[0].left = ItSquare(2048, 64, 12000);
  ItTestSample fast = m.samples[0];
  fast.c5Speed = 12000;
  fast.vibratoSpeed = 8;
  fast.vibratoDepth = 32;
  fast.vibratoRate = 64;
  m.samples.push_back(fast);
  m.patterns[0].cells = {
      Note(0, 0, 48, kSteady, 64), Note(4, 0, 60, kSteady, 40), Note(8, 0, 72, kSteady, 56), Note(12, 0, 67, 3, 30),
      Note(16, 0, 60, kSteady, 64), Fx(17, 0, F, 0x08),       Fx(18, 0, F, 0x00),        Fx(19, 0, F, 0xF8),
      Fx(20, 0, E, 0x10),       Fx(21, 0, E, 0xE8),       Fx(22, 0, E, 0x00),        Note(24, 0, 55, kSteady, 36),
      Note(26, 0, 67, 0, kNone, G, 0x10), Fx(27, 0, G, 0x00), Fx(28, 0, G, 0x00),  Fx(29, 0, G, 0x00),
      Note(32, 0, 60, kSteady, 60, H, 0x48), Fx(33, 0, H, 0x00), Fx(34, 0, H, 0x00), Fx(35, 0, H, 0x00),
      Note(36, 0, 60, kSteady, 24, J, 0x47), Fx(37, 0, J, 0x00), Note(40, 0, 60, 3, 48),
      Fx(48, 0, C, 0x00),
  };
  return m;
}

std::vector<PeerModule> ItModules() {
  return {
      ItPeerModule("it-volume", VolumeModule()),
      ItPeerModule("it-channel-and-global-volume", ChannelAndGlobalVolumeModule()),
      ItPeerModule("it-pitch-linear", PitchModule(true)),
      ItPeerModule("it-pitch-amiga", PitchModule(false)),
      ItPeerModule("it-oscillators", OscillatorModule()),
      ItPeerModule("it-offset", OffsetModule()),
      ItPeerModule("it-timing", TimingModule()),
      ItPeerModule("it-flow", FlowModule()),
      ItPeerModule("it-retrig-cut-delay", RetrigCutDelayModule()),
      ItPeerModule("it-panning", PanningModule()),
      ItPeerModule("it-compressed", CompressedModule()),
      ItPeerModule("it-new-note-actions", NewNoteActionModule()),
      ItPeerModule("it-duplicate-checks", DuplicateCheckModule()),
      ItPeerModule("it-envelopes", EnvelopeModule()),
      ItPeerModule("it-filter", FilterModule()),
      ItPeerModule("it-pitch-tones-linear", PitchToneModule(true), PeerCheck::FollowPeersPitch),
      ItPeerModule("it-pitch-tones-amiga", PitchToneModule(false), PeerCheck::FollowPeersPitch),
  };
}

const bool kAdded = AddPeerModules(ItModules);

}  // namespace
