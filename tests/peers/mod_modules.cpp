// ProTracker MODs, one per effect family and per rule: volumes and slides,
// portamentos and their period limits, arpeggio, vibrato, tremolo, the
// sample offset, speed and tempo, breaks, jumps, loops and delays, retrigger,
// cut and note delay, finetunes, instrument numbers alone, panning, and the
// channel counts the tags name. Each sounds its cases on samples that show
// them in the loudness over time (a steady looped square for volumes, a
// square that fades out over a short one-shot for pitch and offsets), and
// holds only cases on which xmp and openmpt123 agree.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/peers/peer_modules.h"
#include "tests/support/mod_builder.h"

namespace {

// A MOD as a peer module: its image written as NAME.mod.
PeerModule ModPeerModule(std::string name, PeerCheck check, const ModModule& module) {
  PeerModule m{std::move(name), check, XmModule{}};
  m.image = BuildMod(module);
  m.extension = "mod";
  return m;
}

// Commands.
constexpr uint8_t kArpeggio = 0x0, kPortaUp = 0x1, kPortaDown = 0x2, kTonePorta = 0x3, kVibrato = 0x4,
                  kTonePortaSlide = 0x5, kVibratoSlide = 0x6, kTremolo = 0x7, kPanning = 0x8, kOffset = 0x9,
                  kVolumeSlide = 0xA, kJump = 0xB, kVolume = 0xC, kBreak = 0xD, kExtended = 0xE, kSpeed = 0xF;

constexpr uint8_t kSteady = 1, kFading = 2, kLoopTail = 3;

// A square of 16-byte periods whose level falls from 120 to 0 over `bytes`.
ModSample FadingSquare(int bytes) {
  ModSample s;
  s.name = "fading square";
  for (int i = 0; i < bytes; ++i) {
    const int level = 120 - 120 * i / bytes;
    s.data.push_back(static_cast<int8_t>((i / 8) % 2 == 0 ? level : -level));
  }
  return s;
}

// 2048 bytes of a fading square whose last 256 loop: an offset past the end
// lands in the loop.
ModSample LoopTail() {
  ModSample s = FadingSquare(2048);
  s.name = "loop tail";
  for (int i = 1792; i < 2048; ++i) s.data[i] = static_cast<int8_t>((i / 8) % 2 == 0 ? 60 : -60);
  s.loopStartWords = 896;
  s.loopLengthWords = 128;
  return s;
}

ModModule Base(int channels = 4, const std::string& tag = "M.K.") {
  ModModule m;
  m.tag = tag;
  m.channels = channels;
  m.samples[0] = ModSquare(16, true, 80);
  m.samples[1] = FadingSquare(8192);
  m.samples[2] = LoopTail();
  return m;
}

ModEvent At(uint8_t row, uint8_t channel, const char* note, uint8_t sample, uint8_t effect = 0, uint8_t param = 0) {
  return ModEvent{row, channel, ModCell{note != nullptr ? ModPeriod(note) : uint16_t{0}, sample, effect, param}};
}

ModEvent Fx(uint8_t row, uint8_t channel, uint8_t effect, uint8_t param) {
  return At(row, channel, nullptr, 0, effect, param);
}

// Volumes: set (above 64 is 64), slides without memory (A00 does nothing),
// fine slides, an instrument number's volume.
ModModule VolumeModule() {
  ModModule m = Base();
  m.patterns = {ModPattern{{At(0, 0, "C-2", kSteady, kVolume, 0x20), Fx(2, 0, kVolumeSlide, 0x40),
                            Fx(3, 0, kVolumeSlide, 0x40), Fx(4, 0, kVolumeSlide, 0x00), Fx(6, 0, kVolumeSlide, 0x06),
                            Fx(7, 0, kVolumeSlide, 0x00), Fx(9, 0, kExtended, 0xA8), Fx(10, 0, kExtended, 0xA0),
                            Fx(12, 0, kExtended, 0xBC), Fx(14, 0, kVolume, 0x50), Fx(16, 0, kVolumeSlide, 0x0F),
                            At(18, 0, nullptr, kSteady), Fx(20, 0, kVolume, 0x00), At(22, 0, nullptr, kSteady),
                            At(24, 1, "C-2", kSteady, kVolume, 0x30), Fx(26, 1, kVolumeSlide, 0x0A),
                            Fx(28, 1, kVolumeSlide, 0xF0), Fx(31, 1, kBreak, 0x00)}}};
  return m;
}

// Pitch slides and their limits (113 ... 856) shown by how long a one-shot
// lasts; no memory for 1xx and 2xx; fine slides.
ModModule PortamentoModule() {
  ModModule m = Base();
  m.patterns = {ModPattern{{At(0, 0, "C-2", kFading, kPortaUp, 0x40), Fx(1, 0, kPortaUp, 0xFF), Fx(2, 0, kPortaUp, 0x00),
                            At(8, 0, "C-2", kFading, kPortaDown, 0x40), Fx(9, 0, kPortaDown, 0xFF),
                            Fx(10, 0, kPortaDown, 0x00), Fx(11, 0, kPortaDown, 0x10),
                            At(20, 1, "C-3", kFading, kExtended, 0x1F), Fx(21, 1, kExtended, 0x1F),
                            Fx(22, 1, kExtended, 0x10), At(32, 1, "B-1", kFading, kExtended, 0x2F),
                            Fx(33, 1, kExtended, 0x2F), Fx(47, 0, kBreak, 0x00)}}};
  return m;
}

// Tone portamento: its speed's memory, 5xy's slide, a target reached.
ModModule TonePortamentoModule() {
  ModModule m = Base();
  m.patterns = {ModPattern{{At(0, 0, "C-3", kFading), At(2, 0, "C-1", 0, kTonePorta, 0x08), Fx(3, 0, kTonePorta, 0x00),
                            Fx(4, 0, kTonePorta, 0x00), At(6, 0, "C-3", kFading), At(7, 0, "C-1", 0, kTonePorta, 0xFF),
                            At(12, 1, "C-1", kSteady), At(13, 1, "C-3", 0, kTonePorta, 0x04),
                            Fx(14, 1, kTonePortaSlide, 0x02), Fx(15, 1, kTonePortaSlide, 0x00),
                            Fx(16, 1, kTonePortaSlide, 0x20), Fx(23, 0, kBreak, 0x00)}}};
  return m;
}

// Arpeggio on a one-shot: the three pitches in turn shorten it.
ModModule ArpeggioModule() {
  ModModule m = Base();
  m.patterns = {ModPattern{{At(0, 0, "C-1", kFading, kArpeggio, 0x47), Fx(1, 0, kArpeggio, 0x47),
                            Fx(2, 0, kArpeggio, 0x47), Fx(3, 0, kArpeggio, 0x47), At(8, 1, "C-1", kFading, kArpeggio, 0xC0),
                            Fx(9, 1, kArpeggio, 0xC0), Fx(10, 1, kArpeggio, 0xC0), Fx(11, 1, kArpeggio, 0xC0),
                            At(16, 0, "C-1", kFading), Fx(23, 0, kBreak, 0x00)}}};
  return m;
}

// Tremolo on the steady square: speed and depth memories, waveforms (E7x),
// and vibrato's with a slide (6xy) for its volume.
ModModule TremoloModule() {
  ModModule m = Base();
  m.patterns = {ModPattern{{At(0, 0, "C-2", kSteady, kTremolo, 0x48), Fx(1, 0, kTremolo, 0x00), Fx(2, 0, kTremolo, 0x80),
                            Fx(3, 0, kTremolo, 0x0F), Fx(4, 0, kExtended, 0x71), Fx(5, 0, kTremolo, 0x00),
                            Fx(6, 0, kTremolo, 0x00), Fx(7, 0, kExtended, 0x72), Fx(8, 0, kTremolo, 0x00),
                            Fx(9, 0, kTremolo, 0x00), At(12, 1, "C-2", kSteady, kVibrato, 0x88),
                            Fx(13, 1, kVibratoSlide, 0x04), Fx(14, 1, kVibratoSlide, 0x00), Fx(15, 1, kVibrato, 0x00),
                            Fx(16, 1, kVibratoSlide, 0x40), Fx(19, 0, kBreak, 0x00)}}};
  return m;
}

// The sample offset: its memory, and offsets at or past the end, without a
// loop (silence) and with one (the loop plays).
ModModule OffsetModule() {
  ModModule m = Base();
  m.patterns = {ModPattern{{At(0, 0, "C-2", kFading, kOffset, 0x10), At(4, 0, "C-2", kFading, kOffset, 0x00),
                            At(8, 0, "C-2", kFading, kOffset, 0x18), At(12, 0, "C-2", kFading, kOffset, 0x20),
                            At(16, 0, "C-2", kFading, kOffset, 0x40), At(20, 1, "C-2", kLoopTail, kOffset, 0x04),
                            At(24, 1, "C-2", kLoopTail, kOffset, 0x10), At(32, 1, "C-2", kLoopTail, kOffset, 0x08),
                            At(36, 0, nullptr, 0, kOffset, 0x02), Fx(43, 0, kBreak, 0x00)}}};
  return m;
}

// Speed below 32, tempo from 32 (and F00, which both peers pass over).
ModModule SpeedModule() {
  ModModule m = Base();
  m.patterns = {ModPattern{{At(0, 0, "C-2", kFading, kSpeed, 0x03), At(4, 0, "C-2", kFading, kSpeed, 0x20),
                            At(8, 0, "C-2", kFading, kSpeed, 0xFF), At(16, 0, "C-2", kFading, kSpeed, 0x1F),
                            At(18, 0, "C-2", kFading, kSpeed, 0x40), At(20, 0, "C-2", kFading, kSpeed, 0x06),
                            Fx(22, 0, kSpeed, 0x7D), Fx(31, 0, kBreak, 0x00)}}};
  return m;
}

// The pattern break's decimal row (D16 is row 16; beyond 63 the first), a
// jump with a break beside it, a pattern loop and a pattern delay.
ModModule BreakModule() {
  ModModule m = Base();
  m.orders = {0, 1, 2, 1};
  m.patterns = {
      ModPattern{{At(0, 0, "C-2", kFading), Fx(4, 0, kBreak, 0x16)}},
      ModPattern{{At(0, 1, "C-2", kFading), At(16, 1, "E-2", kFading), Fx(16, 2, kExtended, 0x60),
                  At(20, 0, "G-2", kFading, kExtended, 0x62), Fx(24, 0, kExtended, 0xE3), At(28, 1, "C-3", kFading),
                  Fx(30, 0, kBreak, 0x70)}},
      ModPattern{{At(0, 0, "C-1", kFading), Fx(8, 0, kJump, 0x03), Fx(8, 1, kBreak, 0x28)}},
  };
  return m;
}

// Retrigger (E9x, and on the first tick without a note), note cut (ECx,
// EC0) and note delay (EDx; one of the speed or more never sounds).
ModModule RetriggerCutDelayModule() {
  ModModule m = Base();
  m.patterns = {ModPattern{{At(0, 0, "C-2", kFading, kExtended, 0x92), At(4, 0, nullptr, 0, kExtended, 0x93),
                            At(8, 0, "C-2", kSteady, kExtended, 0xC3), At(10, 0, "C-2", kSteady, kExtended, 0xC0),
                            At(12, 1, "C-2", kFading, kExtended, 0xD3), At(16, 1, "C-2", kFading, kExtended, 0xD9),
                            At(20, 1, "E-2", kSteady, kExtended, 0xD2), Fx(21, 1, kExtended, 0xC4),
                            Fx(27, 0, kBreak, 0x00)}}};
  return m;
}

// Finetunes: the sample's (-8 and +7) and E5x beside a note, on one-shots.
ModModule FinetuneModule() {
  ModModule m = Base();
  m.samples[3] = FadingSquare(4096);
  m.samples[3].finetune = 8;  // -8
  m.samples[4] = FadingSquare(4096);
  m.samples[4].finetune = 7;
  m.patterns = {ModPattern{{At(0, 0, "C-1", 4), At(8, 0, "C-1", 5), At(16, 1, "C-1", kFading, kExtended, 0x58),
                            At(24, 1, "C-1", kFading, kExtended, 0x57), At(32, 0, "C-1", 4, kArpeggio, 0x37),
                            Fx(33, 0, kArpeggio, 0x37), Fx(39, 0, kBreak, 0x00)}}};
  m.samples[3].name = "finetune -8";
  m.samples[4].name = "finetune +7";
  return m;
}

// Instrument numbers: alone they set the volume (the note plays on); beside
// a tone portamento too; a note takes the last one named.
ModModule InstrumentModule() {
  ModModule m = Base();
  m.samples[3] = ModSquare(16, true, 80);
  m.samples[3].volume = 20;
  m.patterns = {ModPattern{{At(0, 0, "C-2", kSteady), At(4, 0, nullptr, 4), At(8, 0, nullptr, kSteady, kVolume, 0x10),
                            At(10, 0, nullptr, kSteady), At(12, 0, "C-2", 4), At(16, 0, nullptr, 0, kVolume, 0x40),
                            At(18, 0, "C-1", kSteady, kTonePorta, 0x02), At(20, 0, nullptr, 4), At(22, 0, "C-2", 0),
                            Fx(27, 0, kBreak, 0x00)}}};
  return m;
}

// An instrument number alone beside a looping note swaps the sample at the
// loop (ProTracker's sample swap): openmpt123 plays it so, xmp keeps the
// old sample until the next note; we follow ProTracker and openmpt123.
ModModule SampleSwapModule() {
  ModModule m = Base();
  m.samples[3] = ModSquare(16, true, 30);
  m.patterns = {ModPattern{{At(0, 0, "C-2", kSteady), At(8, 0, nullptr, 4), At(16, 0, "C-2", 0),
                            At(20, 1, "C-2", 4), At(24, 1, nullptr, kSteady), At(28, 1, nullptr, kFading),
                            Fx(35, 0, kBreak, 0x00)}}};
  return m;
}

// 8xx does nothing, as in ProTracker and xmp (openmpt123 pans the channel
// with it, hard, whatever the stereo separation): the peers disagree.
ModModule PanningModule() {
  ModModule m = Base();
  m.patterns = {ModPattern{{At(0, 0, "C-2", kSteady, kPanning, 0xFF), At(4, 1, "C-2", kSteady, kPanning, 0x00),
                            Fx(8, 0, kPanning, 0x80), Fx(12, 1, kPanning, 0xC0), Fx(15, 0, kBreak, 0x00)}}};
  return m;
}

// One note in each channel in turn: where each sounds (LRRL ...) shows in
// the loudness of each side.
ModModule ChannelsModule(int channels, const std::string& tag) {
  ModModule m = Base(channels, tag);
  if (tag.empty()) m.samples[2] = {};  // 15 samples: nothing past sample 15
  ModPattern p;
  for (int c = 0; c < channels; ++c)
    p.events.push_back(At(static_cast<uint8_t>(2 * c % 64), static_cast<uint8_t>(c), c % 2 == 0 ? "C-2" : "G-2",
                          c % 3 == 0 ? kSteady : kFading, kVolume, static_cast<uint8_t>(0x40 - c)));
  p.events.push_back(Fx(static_cast<uint8_t>(2 * channels < 63 ? 2 * channels : 63), 0, kBreak, 0x00));
  m.patterns = {p};
  return m;
}

// FLT8: each 8-channel pattern is two stored 4-channel halves; the order
// table counts halves (0, 2, ...).
ModModule Flt8Module() {
  ModModule m = Base(4, "FLT8");
  ModPattern left, right;
  for (int c = 0; c < 4; ++c) {
    left.events.push_back(At(static_cast<uint8_t>(4 * c), static_cast<uint8_t>(c), "C-2", kFading));
    right.events.push_back(At(static_cast<uint8_t>(4 * c + 2), static_cast<uint8_t>(c), "G-2", kSteady, kVolume,
                              static_cast<uint8_t>(0x10 * (c + 1))));
  }
  left.events.push_back(Fx(20, 0, kBreak, 0x00));
  m.patterns = {left, right, left, right};
  m.orders = {0, 2};
  m.patterns[2].events.push_back(At(1, 1, "C-1", kFading));
  return m;
}

// Pitch, one tone at a time on a looped sine: notes of all five octaves at
// finetunes -8, 0 and +7 (E5x), arpeggio, slides, tone portamento with and
// without glissando (E3x), vibrato; volumes between give the loudness its
// shape. (ProTracker holds 1xx and 2xx to 113 ... 856; both peers let them
// go further, so the slides here stay within.)
ModModule PitchModule() {
  ModModule m = Base();
  m.samples[0] = ModSine(16, 32, true, 100);
  ModPattern notes, effects;
  const uint16_t periods[] = {1712, 1016, 856, 570, 428, 285, 214, 143, 113, 76, 57};
  for (int i = 0; i < 11; ++i) {
    const uint8_t row = static_cast<uint8_t>(4 * i);
    notes.events.push_back({row, 0, {periods[i], kSteady, 0, 0}});
    notes.events.push_back({static_cast<uint8_t>(row + 1), 0, {0, 0, kVolume, static_cast<uint8_t>(0x10 + 4 * i)}});
    notes.events.push_back({static_cast<uint8_t>(row + 2), 0, {periods[i], kSteady, kExtended, 0x58}});
    notes.events.push_back({static_cast<uint8_t>(row + 3), 0, {periods[i], kSteady, kExtended, 0x57}});
  }
  notes.events.push_back(Fx(47, 0, kBreak, 0x00));
  effects.events = {At(0, 0, "C-2", kSteady, kArpeggio, 0x47), Fx(1, 0, kArpeggio, 0x47), Fx(2, 0, kArpeggio, 0x0C),
                    Fx(3, 0, kVolume, 0x20), At(4, 0, "C-2", kSteady, kPortaUp, 0x08), Fx(5, 0, kPortaUp, 0x08),
                    Fx(6, 0, kPortaUp, 0x10), Fx(7, 0, kVolume, 0x18), At(8, 0, "C-2", kSteady, kPortaDown, 0x10),
                    Fx(9, 0, kPortaDown, 0x20), Fx(10, 0, kVolume, 0x30), At(12, 0, "C-1", kSteady),
                    At(13, 0, "C-3", 0, kTonePorta, 0x06), Fx(14, 0, kTonePorta, 0x00), Fx(15, 0, kTonePorta, 0x00),
                    Fx(16, 0, kExtended, 0x31), At(17, 0, "C-1", 0, kTonePorta, 0x03), Fx(18, 0, kTonePorta, 0x00),
                    Fx(19, 0, kTonePorta, 0x00), Fx(20, 0, kExtended, 0x30), Fx(21, 0, kVolume, 0x10),
                    At(22, 0, "A-2", kSteady, kVibrato, 0x4F), Fx(23, 0, kVibrato, 0x00), Fx(24, 0, kVibrato, 0x00),
                    Fx(25, 0, kExtended, 0x42), Fx(26, 0, kVibrato, 0x00), Fx(27, 0, kVolume, 0x28),
                    Fx(29, 0, kVolume, 0x08), Fx(31, 0, kBreak, 0x00)};
  m.patterns = {notes, effects};
  m.orders = {0, 1};
  return m;
}

std::vector<PeerModule> ModModules() {
  using C = PeerCheck;
  return {
      ModPeerModule("mod-pitch", C::FollowPeersPitch, PitchModule()),
      ModPeerModule("mod-volume", C::FollowPeers, VolumeModule()),
      ModPeerModule("mod-portamento", C::FollowPeers, PortamentoModule()),
      ModPeerModule("mod-tone-portamento", C::FollowPeers, TonePortamentoModule()),
      ModPeerModule("mod-arpeggio", C::FollowPeers, ArpeggioModule()),
      ModPeerModule("mod-tremolo-vibrato", C::FollowPeers, TremoloModule()),
      ModPeerModule("mod-sample-offset", C::FollowPeers, OffsetModule()),
      ModPeerModule("mod-speed-tempo", C::FollowPeers, SpeedModule()),
      ModPeerModule("mod-break-jump-loop-delay", C::FollowPeers, BreakModule()),
      ModPeerModule("mod-retrigger-cut-delay", C::FollowPeers, RetriggerCutDelayModule()),
      ModPeerModule("mod-finetune", C::FollowPeers, FinetuneModule()),
      ModPeerModule("mod-instrument-alone", C::FollowPeers, InstrumentModule()),
      ModPeerModule("mod-panning", C::FollowPeers, PanningModule()),
      ModPeerModule("mod-sample-swap", C::FollowPeers, SampleSwapModule()),
      ModPeerModule("mod-channels-2chn", C::FollowPeers, ChannelsModule(2, "2CHN")),
      ModPeerModule("mod-channels-6chn", C::FollowPeers, ChannelsModule(6, "6CHN")),
      ModPeerModule("mod-channels-8chn", C::FollowPeers, ChannelsModule(8, "8CHN")),
      ModPeerModule("mod-channels-flt8", C::FollowPeers, Flt8Module()),
      ModPeerModule("mod-channels-12ch", C::FollowPeers, ChannelsModule(12, "12CH")),
      ModPeerModule("mod-channels-32ch", C::FollowPeers, ChannelsModule(32, "32CH")),
      ModPeerModule("mod-soundtracker-15", C::FollowPeers, ChannelsModule(4, "")),
  };
}

const bool kAdded = AddPeerModules(ModModules);

}  // namespace
