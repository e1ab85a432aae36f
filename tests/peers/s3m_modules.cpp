// ScreamTracker 3 behaviours, one S3M per command family and per rule, for
// the comparison with xmp and openmpt123. Pitch-bearing modules play one
// tone at a time on a looped sine, so that the peers-pitch check can follow
// the pitch. Where the peers disagree, the module says which one plays as
// ST3 does (openmpt123, whose S3M rules are taken from ST3's own behaviour,
// in every case here but one) and passes with that peer.
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "tests/peers/peer_modules.h"
#include "tests/support/s3m_builder.h"

namespace {

// A sine of 32 samples, looped whole: its pitch is easy to follow.
S3mSample LoopedSine(uint32_t c2Speed = 8363, uint8_t volume = 64) {
  std::vector<int32_t> values(32);
  for (int i = 0; i < 32; ++i) values[size_t(i)] = int32_t(std::lround(100 * std::sin(6.283185307179586 * i / 32)));
  S3mSample s = S3mSample8(values, true, 0, 32);
  s.c2Speed = c2Speed;
  s.volume = volume;
  return s;
}

// 4096 samples of a square wave whose amplitude falls from 120 to 10: where
// a start lands shows in its level and in when it ends.
S3mSample FallingSquare(bool loop = false) {
  std::vector<int32_t> values(4096);
  for (int i = 0; i < 4096; ++i) values[size_t(i)] = ((i / 16) % 2 ? 1 : -1) * (120 - 110 * i / 4096);
  return S3mSample8(values, loop, 1024, 4096);
}

S3mCell Note(int octave, int semitone, uint8_t instrument = 1) {
  return S3mCell{.note = S3mNote(octave, semitone), .instrument = instrument};
}
S3mCell Command(char letter, uint8_t param) { return S3mCell{.effect = S3mEffect(letter), .param = param}; }
S3mCell NoteCommand(int octave, int semitone, char letter, uint8_t param, uint8_t instrument = 1) {
  S3mCell c = Note(octave, semitone, instrument);
  c.effect = S3mEffect(letter);
  c.param = param;
  return c;
}
S3mCell Volume(uint8_t volume) { return S3mCell{.volume = volume}; }

// Events on channel `channel` of rows [from, to), all the same cell.
void Repeat(S3mPattern& p, int from, int to, S3mCell cell, int channel = 0) {
  for (int row = from; row < to; ++row) p.events.push_back({row, channel, cell});
}
void At(S3mPattern& p, int row, S3mCell cell, int channel = 0) { p.events.push_back({row, channel, cell}); }
// A break on `row` into the order after, the song's end.
void EndAt(S3mPattern& p, int row) { At(p, row, Command('C', 0x00), 0); }

// Volumes set on every other row of channel 0 up to `rows` (a second entry
// for the channel: its other fields stay), so that a module of steady
// tones gives the loudness check a shape to follow.
void StepVolumes(S3mPattern& p, int rows) {
  static const uint8_t kSteps[] = {40, 64, 24, 52, 16, 60, 32, 48};
  for (int row = 1; row < rows; row += 2) At(p, row, Volume(kSteps[(row / 2) % 8]));
}

S3mModule OneChannel(std::vector<S3mSample> samples = {LoopedSine()}) {
  S3mModule m;
  m.channelSettings = S3mModule::MakeChannels(1);
  m.instruments = std::move(samples);
  return m;
}

PeerModule Entry(const char* name, PeerCheck check, const S3mModule& m) {
  PeerModule entry{name, check, XmModule{}};
  entry.image = BuildS3m(m);
  entry.extension = "s3m";
  return entry;
}

// Notes over seven octaves on samples of four C2 speeds (ST3 truncates each
// note's period: openmpt123 pitches so, xmp tunes exactly; both lie within
// the check's tolerance).
S3mModule Periods() {
  S3mModule m = OneChannel({LoopedSine(), LoopedSine(10000), LoopedSine(22050), LoopedSine(4000)});
  S3mPattern p;
  const int notes[][3] = {{1, 0, 1}, {2, 7, 1}, {3, 11, 2}, {4, 8, 2}, {5, 1, 3}, {6, 5, 1}, {7, 11, 1}, {4, 0, 4}};
  int row = 0;
  for (const auto& n : notes) {
    At(p, row, Note(n[0], n[1], uint8_t(n[2])));
    row += 6;
  }
  EndAt(p, row);
  StepVolumes(p, 48);
  m.patterns = {p};
  return m;
}

// Exx and Fxx slides by 4 x xx a tick, fine (EFx, FFx: 4 x x once) and
// extra fine (EEx, FEx: x once); E00 and F00 repeat the one memory that D,
// E, F, I, J, K, L, Q, R and S share (here last set by D).
S3mModule Portamento() {
  S3mModule m = OneChannel();
  S3mPattern p;
  At(p, 0, NoteCommand(5, 0, 'F', 0x03));
  Repeat(p, 1, 6, Command('F', 0x00));
  Repeat(p, 6, 12, Command('E', 0x00));
  Repeat(p, 12, 18, Command('E', 0xF6));
  Repeat(p, 18, 24, Command('F', 0xE8));
  At(p, 24, Command('D', 0x02));
  Repeat(p, 25, 30, Command('E', 0x00));
  EndAt(p, 30);
  StepVolumes(p, 30);
  m.patterns = {p};
  return m;
}

// Gxx slides to the note without restarting it, G00 keeps the speed, Lxy
// slides on with a volume slide; a G row's instrument number sets the volume.
S3mModule TonePortamento() {
  S3mModule m = OneChannel({LoopedSine(), LoopedSine(8363, 32)});
  S3mPattern p;
  At(p, 0, Note(5, 0));
  At(p, 2, NoteCommand(5, 7, 'G', 0x06));
  Repeat(p, 3, 8, Command('G', 0x00));
  At(p, 8, NoteCommand(4, 5, 'L', 0x02));
  Repeat(p, 9, 14, Command('L', 0x00));
  At(p, 14, NoteCommand(5, 2, 'G', 0x00, 2));
  Repeat(p, 15, 20, Command('G', 0x00));
  EndAt(p, 20);
  StepVolumes(p, 20);
  m.patterns = {p};
  return m;
}

// S11 has Gxx move by semitones, held on the rows' first ticks too; S10
// slides smoothly again (openmpt123; xmp moves a tick later).
S3mModule Glissando() {
  S3mModule m = OneChannel();
  S3mPattern p;
  At(p, 0, NoteCommand(4, 0, 'S', 0x11));
  At(p, 1, NoteCommand(5, 0, 'G', 0x03));
  Repeat(p, 2, 10, Command('G', 0x00));
  At(p, 10, NoteCommand(4, 0, 'S', 0x10));
  At(p, 11, NoteCommand(5, 0, 'G', 0x03));
  Repeat(p, 12, 20, Command('G', 0x00));
  EndAt(p, 20);
  StepVolumes(p, 20);
  m.patterns = {p};
  return m;
}

// Hxy (depth 16 times finer than a period step of 4 x y), Uxy four times
// finer still, Kxy going on with the vibrato while it slides the volume,
// H00's memory, the waveforms of S3x. The vibrato holds its position on a
// row's first tick and moves on the others.
S3mModule Vibrato() {
  S3mModule m = OneChannel();
  S3mPattern p;
  At(p, 0, NoteCommand(5, 0, 'H', 0x4C));
  Repeat(p, 1, 6, Command('H', 0x00));
  At(p, 6, Command('U', 0x6F));
  Repeat(p, 7, 10, Command('U', 0x00));
  At(p, 10, Command('K', 0x01));
  Repeat(p, 11, 14, Command('K', 0x00));
  At(p, 14, NoteCommand(5, 4, 'S', 0x32));
  Repeat(p, 15, 20, Command('H', 0x3A));
  At(p, 20, NoteCommand(5, 7, 'S', 0x31));
  Repeat(p, 21, 26, Command('H', 0x38));
  EndAt(p, 26);
  StepVolumes(p, 26);
  m.patterns = {p};
  return m;
}

// Each note starts the vibrato from its first position, also after S34
// (ST3 has no "keep the position" waveforms: both peers restart it).
S3mModule VibratoRestart() {
  S3mModule m = OneChannel();
  S3mPattern p;
  for (int half = 0; half < 2; ++half) {
    const int base = 12 * half;
    At(p, base, NoteCommand(5, 0, 'S', half == 0 ? 0x30 : 0x34));
    for (int row = base + 1; row < base + 12; ++row) {
      S3mCell c = Command('H', 0x2C);
      if (row % 3 == 0) c.note = S3mNote(5, 0);
      At(p, row, c);
    }
  }
  EndAt(p, 24);
  StepVolumes(p, 24);
  m.patterns = {p};
  return m;
}

// Jxy by turns from the row's first tick; J00 takes the shared memory.
S3mModule Arpeggio() {
  S3mModule m = OneChannel();
  S3mPattern p;
  At(p, 0, NoteCommand(5, 0, 'J', 0x37));
  Repeat(p, 1, 4, Command('J', 0x00));
  At(p, 4, Command('D', 0x05));
  Repeat(p, 5, 8, Command('J', 0x00));
  At(p, 8, NoteCommand(4, 9, 'J', 0xC0));
  Repeat(p, 9, 12, Command('J', 0x00));
  EndAt(p, 12);
  StepVolumes(p, 12);
  m.patterns = {p};
  return m;
}

// The Amiga limits flag holds slides within C-3 ... B-5 (periods 452 ...
// 3424); without it a slide beyond the highest pitch stops the note.
S3mModule AmigaLimits(bool limits) {
  S3mModule m = OneChannel();
  m.flags = limits ? 16 : 0;
  S3mPattern p;
  At(p, 0, NoteCommand(5, 0, 'F', 0x08));
  Repeat(p, 1, 10, Command('F', 0x00));
  At(p, 10, NoteCommand(3, 0, 'E', 0x20));
  Repeat(p, 11, 24, Command('E', 0x00));
  EndAt(p, 24);
  StepVolumes(p, 24);
  m.patterns = {p};
  return m;
}

// Dx0 up and D0y down after the first tick, DxF and DFy fine on the first
// alone, D0F and DF0 on every tick, Dxy with neither nibble 0 or F down, D00
// repeating; with the fast slides flag (or in a file of ST3.00) every
// slide but the fine ones also acts on the first tick.
S3mModule VolumeSlides(uint16_t flags, uint16_t version) {
  S3mModule m = OneChannel();
  m.flags = flags;
  m.trackerVersion = version;
  S3mPattern p;
  const uint8_t slides[] = {0x30, 0x05, 0x0F, 0xF0, 0x4F, 0xF3, 0x24, 0x00};
  const uint8_t starts[] = {0, 64, 64, 0, 0, 64, 64, 64};
  for (int i = 0; i < 8; ++i) {
    S3mCell c = NoteCommand(5, 0, 'D', slides[i]);
    c.volume = starts[i];
    At(p, 4 * i, c);
    Repeat(p, 4 * i + 1, 4 * i + 4, Command('D', slides[i]));
  }
  EndAt(p, 32);
  m.patterns = {p};
  return m;
}

// Rxy at half ProTracker's depth (openmpt123; xmp plays it twice as deep),
// holding its position on a row's first tick; R00 repeats.
S3mModule Tremolo() {
  S3mModule m = OneChannel();
  S3mPattern p;
  At(p, 0, NoteCommand(5, 0, 'R', 0x4F));
  Repeat(p, 1, 8, Command('R', 0x00));
  At(p, 8, NoteCommand(5, 0, 'R', 0x28));
  Repeat(p, 9, 16, Command('R', 0x00));
  EndAt(p, 16);
  m.patterns = {p};
  return m;
}

// Ixy: x + 1 ticks sounding and y + 1 silent, the phase running on every
// tick across rows (openmpt123; xmp sounds x ticks and stays silent y).
S3mModule Tremor() {
  S3mModule m = OneChannel();
  S3mPattern p;
  At(p, 0, NoteCommand(5, 0, 'I', 0x32));
  Repeat(p, 1, 6, Command('I', 0x00));
  At(p, 6, NoteCommand(5, 3, 'I', 0x11));
  Repeat(p, 7, 10, Command('I', 0x11));
  At(p, 10, Note(5, 7));
  EndAt(p, 12);
  m.patterns = {p};
  return m;
}

// Qxy restarts the note every y ticks counted across rows from its start
// (a row's first tick counts too), changing the volume by x.
S3mModule Retrigger() {
  S3mModule m = OneChannel({FallingSquare()});
  S3mPattern p;
  At(p, 0, NoteCommand(5, 0, 'Q', 0x03));
  Repeat(p, 1, 4, Command('Q', 0x03));
  At(p, 4, NoteCommand(5, 0, 'Q', 0x94));
  Repeat(p, 5, 8, Command('Q', 0x00));
  At(p, 8, NoteCommand(5, 0, 'Q', 0x25));
  Repeat(p, 9, 12, Command('Q', 0x25));
  At(p, 12, NoteCommand(5, 0, 'Q', 0x62));
  Repeat(p, 13, 15, Command('Q', 0x62));
  EndAt(p, 16);
  m.patterns = {p};
  return m;
}

// Oxx starts the note xx x 256 samples in; O00 repeats O's own last value
// (openmpt123; xmp takes the memory D and the others share); beyond the
// end the note of a sample without loop is silent, and one with a loop
// starts where the loop would have got to (openmpt123; xmp at the loop's
// start).
S3mModule SampleOffset() {
  S3mModule m = OneChannel({FallingSquare(), FallingSquare(true)});
  S3mPattern p;
  At(p, 0, NoteCommand(4, 0, 'O', 0x08));
  At(p, 4, NoteCommand(4, 0, 'O', 0x00));
  At(p, 8, NoteCommand(4, 0, 'O', 0x20));
  At(p, 12, NoteCommand(4, 0, 'O', 0x0C));
  At(p, 16, NoteCommand(4, 0, 'O', 0x30, 2));
  At(p, 20, NoteCommand(4, 0, 'O', 0x04, 2));
  At(p, 22, Command('D', 0x08));
  At(p, 24, NoteCommand(4, 0, 'O', 0x00));
  EndAt(p, 28);
  m.patterns = {p};
  return m;
}

// SCx cuts on tick x (SC0 does nothing), SDx delays the note (x at or past
// the speed never plays it), SEx repeats the row x times.
S3mModule CutDelayAndRowDelay() {
  S3mModule m = OneChannel({FallingSquare(true)});
  S3mPattern p;
  At(p, 0, NoteCommand(5, 0, 'S', 0xC2));
  At(p, 2, NoteCommand(5, 0, 'S', 0xC0));
  At(p, 4, NoteCommand(5, 2, 'S', 0xD3));
  At(p, 6, NoteCommand(5, 4, 'S', 0xD7));
  At(p, 8, NoteCommand(5, 5, 'S', 0xE3));
  At(p, 9, NoteCommand(5, 7, 'S', 0xD2));
  At(p, 10, Command('S', 0xC4));
  EndAt(p, 12);
  m.patterns = {p};
  return m;
}

// SB0 marks a loop's start, SBx plays it x more times; once it is done the
// next loop starts after its end (a later SB1 without SB0 repeats only what
// follows).
S3mModule PatternLoop() {
  S3mModule m = OneChannel();
  S3mPattern p;
  At(p, 0, Note(5, 0));
  At(p, 2, NoteCommand(5, 4, 'S', 0xB0));
  At(p, 3, Note(5, 7));
  At(p, 5, Command('S', 0xB2));
  At(p, 6, Note(6, 0));
  At(p, 7, Note(5, 9));
  At(p, 8, Command('S', 0xB1));
  EndAt(p, 10);
  StepVolumes(p, 10);
  m.patterns = {p};
  return m;
}

// The order list as stored: "+++" markers are passed over, "---" ends the
// song; Bxx names a stored order; Cxx breaks to a decimal row.
S3mModule Jumps() {
  S3mModule m = OneChannel();
  m.orders = {0, 254, 1, 2, 255, 0};
  S3mPattern p0, p1, p2;
  At(p0, 0, Note(5, 0));
  At(p0, 6, Command('C', 0x12));
  At(p1, 0, Note(5, 4));
  At(p1, 12, Note(5, 5));
  At(p1, 16, Command('B', 0x03));
  At(p2, 0, Note(5, 7));
  At(p2, 20, Command('C', 0x00));
  StepVolumes(p0, 12);
  StepVolumes(p1, 24);
  StepVolumes(p2, 24);
  m.patterns = {p0, p1, p2};
  return m;
}

// Axx sets the speed (A00 nothing), Txx the tempo from 0x20 on; below it
// ST3 takes nothing (xmp; openmpt123 slides the tempo as Impulse Tracker).
S3mModule SpeedAndTempo() {
  S3mModule m = OneChannel();
  m.speed = 4;
  m.tempo = 150;
  S3mPattern p;
  At(p, 0, Note(5, 0));
  At(p, 4, Command('A', 0x08));
  At(p, 8, Command('A', 0x00));
  At(p, 10, Command('T', 0x50));
  At(p, 14, Command('T', 0x12));
  At(p, 16, Command('T', 0x20));
  At(p, 18, NoteCommand(5, 4, 'A', 0x03));
  EndAt(p, 24);
  StepVolumes(p, 24);
  m.patterns = {p};
  return m;
}

// The header's global volume, Vxx up to 64; above it nothing changes
// (openmpt123; xmp takes 64).
S3mModule GlobalVolume() {
  S3mModule m = OneChannel();
  m.globalVolume = 40;
  S3mPattern p;
  At(p, 0, Note(5, 0));
  At(p, 4, Command('V', 0x20));
  At(p, 8, Command('V', 0x50));
  At(p, 12, Command('V', 0x40));
  At(p, 16, Command('V', 0x08));
  EndAt(p, 20);
  StepVolumes(p, 20);
  m.patterns = {p};
  return m;
}

// A note without an instrument number plays again at the volume it has; a
// number without a note sets its sample's volume; "^^" cuts the note, and
// a volume alone brings a cut channel's next note back (openmpt123; xmp
// keeps silent until a new instrument number).
S3mModule NotesAndInstruments() {
  S3mModule m = OneChannel({LoopedSine(8363, 48), LoopedSine(8363, 20)});
  S3mPattern p;
  At(p, 0, Note(5, 0));
  At(p, 2, Volume(60));
  At(p, 4, S3mCell{.note = S3mNote(5, 4)});
  At(p, 6, S3mCell{.instrument = 2});
  At(p, 8, S3mCell{.note = S3mNote(5, 7)});
  At(p, 10, S3mCell{.note = kS3mNoteCut});
  At(p, 12, Note(5, 0));
  At(p, 14, S3mCell{.instrument = 1});
  At(p, 16, S3mCell{.note = S3mNote(4, 7), .volume = 30});
  EndAt(p, 18);
  m.patterns = {p};
  return m;
}

// Sample data as ST3 stores it: unsigned (format 2) or signed (format 1)
// bytes and words, a stereo sample (left then right, heard as their mean),
// a loop end beyond the data.
S3mModule Samples(uint16_t format) {
  S3mModule m = OneChannel();
  m.sampleFormat = format;
  std::vector<int32_t> eight(2000), sixteen(3000);
  for (size_t i = 0; i < eight.size(); ++i) eight[i] = ((i / 20) % 2 ? 1 : -1) * int32_t(100 - i / 25);
  for (size_t i = 0; i < sixteen.size(); ++i) sixteen[i] = ((i / 30) % 2 ? 1 : -1) * int32_t(30000 - 9 * i);
  S3mSample a = S3mSample8(eight);
  S3mSample b = S3mSample16(sixteen);
  S3mSample c = S3mSample16(sixteen, true, 1000, 2000);
  S3mSample d = S3mSample8(eight, true, 500, 9000);
  S3mSample e = S3mSample8(eight);
  e.stereo = true;
  e.rightValues.assign(eight.rbegin(), eight.rend());
  m.instruments = {a, b, c, d, e};
  S3mPattern p;
  for (int i = 0; i < 5; ++i) At(p, 6 * i, Note(4, 0, uint8_t(i + 1)));
  EndAt(p, 30);
  m.patterns = {p};
  return m;
}

// Two channels: the pan table puts channel 0 (a right channel by its
// setting) hard left and channel 1 (a left one) hard right. Both play the
// same, so the two sides are equal only if the table is heard.
S3mModule PanningTable() {
  S3mModule m;
  m.channelSettings = S3mModule::MakeChannels(0);
  m.channelSettings[0] = 8;
  m.channelSettings[1] = 0;
  std::array<uint8_t, 32> pans{};
  pans[0] = 0x20;
  pans[1] = 0x2F;
  m.panningTable = pans;
  m.instruments = {FallingSquare(true)};
  S3mPattern p;
  for (int row = 0; row < 24; row += 3) {
    At(p, row, Note(4, row % 12), 0);
    At(p, row, Note(4, row % 12), 1);
  }
  EndAt(p, 24);
  m.patterns = {p};
  return m;
}

// S8x and Xxx pan: two left channels, S80 and X00 send channel 0 hard left,
// S8F and X80 channel 1 hard right, then both play the same.
S3mModule PanningCommands() {
  S3mModule m;
  m.channelSettings = S3mModule::MakeChannels(0);
  m.channelSettings[0] = 0;
  m.channelSettings[1] = 1;
  m.instruments = {FallingSquare(true)};
  S3mPattern p;
  At(p, 0, NoteCommand(4, 0, 'S', 0x80), 0);
  At(p, 0, NoteCommand(4, 0, 'S', 0x8F), 1);
  for (int row = 4; row < 16; row += 4) {
    At(p, row, Note(4, row % 12), 0);
    At(p, row, Note(4, row % 12), 1);
  }
  At(p, 16, NoteCommand(5, 0, 'X', 0x00), 0);
  At(p, 16, NoteCommand(5, 0, 'X', 0x80), 1);
  At(p, 20, Note(5, 4), 0);
  At(p, 20, Note(5, 4), 1);
  EndAt(p, 24);
  m.patterns = {p};
  return m;
}

// A mono song (master volume bit 7 clear) plays its left and right channels
// centred: different music on each, the same on both sides.
S3mModule Mono() {
  S3mModule m;
  m.channelSettings = S3mModule::MakeChannels(2);
  m.masterVolume = 0x30;
  m.instruments = {FallingSquare(true)};
  S3mPattern p;
  for (int row = 0; row < 24; row += 4) At(p, row, Note(4, row % 12), 0);
  for (int row = 2; row < 24; row += 6) At(p, row, Note(5, row % 12), 1);
  EndAt(p, 24);
  m.patterns = {p};
  return m;
}

// A disabled channel (setting + 128) is silent (openmpt123; xmp plays it
// as any other). Its commands still act (as openmpt123 plays files of
// Impulse Tracker; it drops them in files of ST3 itself): the unit tests
// hold that rule.
S3mModule DisabledChannel() {
  S3mModule m = OneChannel();
  m.channelSettings = S3mModule::MakeChannels(3);
  m.channelSettings[1] |= 0x80;
  S3mPattern p;
  At(p, 0, Note(5, 0), 0);
  At(p, 0, Note(4, 0), 1);
  At(p, 2, Note(4, 7), 2);
  At(p, 4, Note(5, 9), 1);
  At(p, 8, Note(5, 4), 0);
  EndAt(p, 12);
  StepVolumes(p, 12);
  m.patterns = {p};
  return m;
}

std::vector<PeerModule> S3mModules() {
  return {
      Entry("s3m-periods", PeerCheck::FollowPeersPitch, Periods()),
      Entry("s3m-portamento", PeerCheck::FollowPeersPitch, Portamento()),
      Entry("s3m-tone-portamento", PeerCheck::FollowPeersPitch, TonePortamento()),
      Entry("s3m-glissando", PeerCheck::FollowPeersPitch, Glissando()),
      Entry("s3m-vibrato", PeerCheck::FollowPeersPitch, Vibrato()),
      Entry("s3m-vibrato-restart", PeerCheck::FollowPeersPitch, VibratoRestart()),
      Entry("s3m-arpeggio", PeerCheck::FollowPeersPitch, Arpeggio()),
      Entry("s3m-amiga-limits", PeerCheck::FollowPeersPitch, AmigaLimits(true)),
      Entry("s3m-period-limit", PeerCheck::FollowPeersPitch, AmigaLimits(false)),
      Entry("s3m-volume-slides", PeerCheck::FollowPeers, VolumeSlides(0, 0x1320)),
      Entry("s3m-fast-slides", PeerCheck::FollowPeers, VolumeSlides(64, 0x1320)),
      Entry("s3m-st300-slides", PeerCheck::FollowPeers, VolumeSlides(0, 0x1300)),
      Entry("s3m-tremolo", PeerCheck::FollowPeers, Tremolo()),
      Entry("s3m-tremor", PeerCheck::FollowPeers, Tremor()),
      Entry("s3m-retrigger", PeerCheck::FollowPeers, Retrigger()),
      Entry("s3m-sample-offset", PeerCheck::FollowPeers, SampleOffset()),
      Entry("s3m-cut-delay-row-delay", PeerCheck::FollowPeers, CutDelayAndRowDelay()),
      Entry("s3m-pattern-loop", PeerCheck::FollowPeersPitch, PatternLoop()),
      Entry("s3m-jumps", PeerCheck::FollowPeersPitch, Jumps()),
      Entry("s3m-speed-tempo", PeerCheck::FollowPeers, SpeedAndTempo()),
      Entry("s3m-global-volume", PeerCheck::FollowPeers, GlobalVolume()),
      Entry("s3m-notes-instruments", PeerCheck::FollowPeersPitch, NotesAndInstruments()),
      Entry("s3m-samples-unsigned", PeerCheck::FollowPeers, Samples(2)),
      Entry("s3m-samples-signed", PeerCheck::FollowPeers, Samples(1)),
      Entry("s3m-panning-table", PeerCheck::LeftFollowsRight, PanningTable()),
      Entry("s3m-panning-commands", PeerCheck::LeftFollowsRight, PanningCommands()),
      Entry("s3m-mono", PeerCheck::LeftFollowsRight, Mono()),
      Entry("s3m-disabled-channel", PeerCheck::FollowPeers, DisabledChannel()),
  };
}

const bool kAdded = AddPeerModules(S3mModules);

}  // namespace
