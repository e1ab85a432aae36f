// Writes the starting corpora of the fuzzing harnesses: built modules that
// use every sample kind, loop type, envelope and effect family, plus the
// module files named on the command line, each as is (the loading
// harnesses) and behind a few operation scripts (the play harness).
//
//   make-fuzz-seeds LOAD_DIR PLAY_DIR [module files...]
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/mod_builder.h"
#include "tests/support/module_builder.h"
#include "tests/support/s3m_builder.h"

namespace {

std::vector<int32_t> Wave(int length, int step) {
  std::vector<int32_t> values(length);
  for (int i = 0; i < length; ++i) values[i] = (i * step) % 200 - 100;
  return values;
}

// Four channels: 8-bit forward loop with a volume envelope and fade-out,
// 16-bit ping-pong with auto-vibrato, a one-shot, a 4-bit packed sample;
// slides, vibrato, offsets, a break, a jump back and a pattern loop.
std::vector<uint8_t> EverySampleKind() {
  XmModule m;
  m.title = "every sample kind";
  m.channels = 4;
  m.orders = {0, 1, 0};
  m.restart = 1;
  XmPattern a{.rows = 16,
              .events = {{0, 0, {49, 1, 0x40}},
                         {0, 1, {61, 2, 0, 0x1, 0x20}},
                         {1, 1, {0, 0, 0, 0xE, 0x60}},
                         {2, 2, {37, 3, 0, 0x4, 0x48}},
                         {3, 1, {0, 0, 0, 0xE, 0x62}},
                         {4, 3, {73, 4, 0, 0x9, 0x08}},
                         {6, 0, {0, 0, 0, 0xA, 0x0F}},
                         {8, 0, {97}},
                         {10, 2, {0, 0, 0, 0xE, 0xD2}},
                         {12, 1, {50, 2, 0, 0x3, 0x10}},
                         {15, 2, {0, 0, 0, 0xD, 0x04}}}};
  XmPattern b{.rows = 8,
              .events = {{0, 0, {25, 1, 0, 0xF, 0x03}},
                         {2, 1, {96, 2, 0, 0x0, 0x37}},
                         {4, 2, {1, 3, 0, 0x2, 0x40}},
                         {7, 3, {0, 0, 0, 0xB, 0x00}}}};
  m.patterns = {a, b};
  XmInstrument forward;
  forward.samples = {Sample8(Wave(64, 9), 1, 8, 40)};
  forward.vol = {.points = {{0, 64}, {8, 20}, {30, 0}}, .type = 1};
  forward.fadeout = 0x400;
  XmInstrument pingPong;
  pingPong.samples = {Sample16(Wave(64, 7), 2, 0, 64)};
  pingPong.vibDepth = 8;
  pingPong.vibRate = 4;
  XmInstrument oneShot;
  oneShot.samples = {Sample8(Wave(48, 11))};
  XmInstrument packed;
  std::array<int8_t, 16> table{};
  for (int i = 0; i < 16; ++i) table[i] = static_cast<int8_t>(i * 5 - 40);
  packed.samples = {SamplePacked(table, std::vector<uint8_t>(33, 3), 1, 0, 33)};
  m.instruments = {forward, pingPong, oneShot, packed};
  return BuildXm(m);
}

// Tiny loops at high notes: loop lengths 1 ... 4, forward and ping-pong.
std::vector<uint8_t> TinyLoops() {
  XmModule m;
  m.title = "tiny loops";
  m.channels = 8;
  m.orders = {0};
  XmPattern p{.rows = 32};
  for (int c = 0; c < 8; ++c) {
    p.events.push_back({0, c, {static_cast<uint8_t>(60 + 4 * c), static_cast<uint8_t>(c + 1)}});
    p.events.push_back({16, c, {static_cast<uint8_t>(90 + c), static_cast<uint8_t>(c + 1)}});
  }
  m.patterns = {p};
  for (int i = 0; i < 8; ++i) {
    XmInstrument in;
    const uint32_t length = 1 + static_cast<uint32_t>(i % 4);
    const uint8_t type = i < 4 ? 1 : 2;
    in.samples = {i % 2 ? Sample16(Wave(8, 37), type, 3, length) : Sample8(Wave(8, 37), type, 3, length)};
    m.instruments.push_back(in);
  }
  return BuildXm(m);
}

// Effects on many rows: arpeggio, portamento, tremolo, retrigger, tremor,
// note delay and cut, global volume, panning slides, key-off with envelope.
std::vector<uint8_t> EffectRows() {
  XmModule m;
  m.title = "effects";
  m.channels = 2;
  m.orders = {0, 0};
  XmPattern p{.rows = 24};
  const uint8_t effects[][2] = {{0x0, 0x47}, {0x5, 0x21}, {0x6, 0x12}, {0x7, 0x44}, {0x8, 0xC0},
                                {0x10, 0x20}, {0x11, 0x0F}, {0x14, 0x02}, {0x19, 0x31},
                                {0x1B, 0x33}, {0x1D, 0x21}, {0xE, 0xC3}, {0xE, 0xD2}};
  for (int r = 0; r < 24; ++r) {
    const uint8_t* e = effects[r % 13];
    p.events.push_back({r, r % 2, {static_cast<uint8_t>(r % 3 == 0 ? 40 + r : 0), 1,
                                   static_cast<uint8_t>(0x10 + r * 2), e[0], e[1]}});
  }
  p.events.push_back({20, 0, {97}});
  m.patterns = {p};
  XmInstrument in;
  in.samples = {Sample8(Wave(100, 13), 1, 10, 80)};
  in.vol = {.points = {{0, 10}, {4, 64}, {12, 32}, {40, 0}}, .sustain = 2, .type = 3};
  in.pan = {.points = {{0, 0}, {20, 64}}, .type = 1};
  in.fadeout = 0x200;
  m.instruments = {in};
  return BuildXm(m);
}

// An S3M of four channels (one disabled), a pan table, markers in the
// orders, 8- and 16-bit, looped, stereo and Adlib instruments, and a row of
// every command family.
std::vector<uint8_t> S3mEveryCommand() {
  S3mModule m;
  m.title = "s3m every command";
  m.channelSettings = S3mModule::MakeChannels(4);
  m.channelSettings[2] |= 0x80;
  std::array<uint8_t, 32> pans{};
  pans[0] = 0x22;
  pans[1] = 0x2D;
  m.panningTable = pans;
  m.orders = {0, 254, 1, 255, 0};
  S3mSample stereo = S3mSample8(Wave(64, 9));
  stereo.stereo = true;
  stereo.rightValues = Wave(64, 5);
  S3mSample adlib;
  adlib.type = S3mSampleType::AdlibMelody;
  m.instruments = {S3mSample8(Wave(100, 13), true, 10, 90), S3mSample16(Wave(200, 7), true, 0, 200), stereo, adlib};
  S3mPattern a, b;
  const char letters[] = "ABCDEFGHIJKLOQRSTUVX";
  for (int r = 0; r < 40; ++r) {
    S3mCell c{.note = r % 4 == 0 ? std::optional<uint8_t>(S3mNote(3 + r % 4, r % 12)) : std::nullopt,
              .instrument = uint8_t(r % 4 == 0 ? 1 + r % 4 : 0),
              .volume = r % 3 == 0 ? std::optional<uint8_t>(uint8_t(r)) : std::nullopt,
              .effect = S3mEffect(letters[r % 20]),
              .param = uint8_t(r * 37)};
    if (letters[r % 20] == 'B' || letters[r % 20] == 'C') c.param = 1;
    a.events.push_back({r, r % 4, c});
  }
  b.events = {{0, 0, {.note = kS3mNoteCut}}, {1, 1, {.effect = S3mEffect('S'), .param = 0xB2}}};
  m.patterns = {a, b};
  return BuildS3m(m);
}

// ProTracker MODs: every command on a row of its own over a looped and a
// one-shot sample, a jump and a loop; 8 channels; a 15-sample module.
std::vector<uint8_t> ModCommands(const std::string& tag, int channels) {
  ModModule m;
  m.title = "mod commands";
  m.tag = tag;
  m.channels = channels;
  m.samples[0] = ModSquare(32, true);
  m.samples[1] = ModSine(200, 20, false);
  m.samples[1].finetune = 9;
  m.samples[2] = ModSquare(8, false);
  m.samples[2].loopStartWords = 2;
  m.samples[2].loopLengthWords = 4;
  m.orders = {0, 1, 0};
  ModPattern a, b;
  for (int r = 0; r < 64; ++r) {
    const uint8_t effect = static_cast<uint8_t>(r % 16);
    const uint8_t param = static_cast<uint8_t>(effect == 0xE ? (r / 4) << 4 | 3 : effect == 0xB ? 1 : 0x23 + r);
    b.events.push_back({static_cast<uint8_t>(r), static_cast<uint8_t>(r % channels),
                        {static_cast<uint16_t>(r % 3 == 0 ? 856 >> (r % 3) : 0), static_cast<uint8_t>(1 + r % 3),
                         effect, param}});
  }
  a.events = {{0, 0, {428, 1, 0xC, 0x30}}, {4, 1, {214, 2, 0x3, 0x08}}, {8, 0, {0, 0, 0xE, 0x60}},
              {12, 0, {0, 0, 0xE, 0x62}}, {16, 1, {113, 3, 0x9, 0x01}}, {20, 0, {0, 0, 0xD, 0x32}}};
  m.patterns = {a, b};
  return BuildMod(m);
}

bool Write(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

std::vector<uint8_t> Read(const char* path) {
  std::vector<uint8_t> bytes;
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return bytes;
  for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(static_cast<uint8_t>(c));
  std::fclose(f);
  return bytes;
}

// Operation scripts of the play harness (see play_fuzzer.cpp): flags byte,
// count byte, operations.
const std::vector<std::vector<uint8_t>> kScripts = {
    {0, 0},
    {1, 4, 0x1F, 0xC0, 0x0F, 0xE0},                    // once: render, queries, render, restart
    {0, 6, 0x07, 0x20, 0x03, 0x40, 0x6A, 0x85},        // pause, resume, volume, volume 10, jump
    {2, 5, 0x40, 0x03, 0xA7, 0x1F, 0xC0},              // start paused, resume, far jump
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: make-fuzz-seeds LOAD_DIR PLAY_DIR [module files...]\n");
    return 2;
  }
  const std::string loadDir = argv[1], playDir = argv[2];
  std::vector<std::pair<std::string, std::vector<uint8_t>>> modules = {
      {"every-sample-kind.xm", EverySampleKind()}, {"tiny-loops.xm", TinyLoops()},
      {"effects.xm", EffectRows()}, {"commands.mod", ModCommands("M.K.", 4)},
      {"commands-8chn.mod", ModCommands("8CHN", 8)}, {"commands-flt8.mod", ModCommands("FLT8", 4)},
      {"commands-15.mod", ModCommands("", 4)},
      {"every-command.s3m", S3mEveryCommand()}};
  for (int i = 3; i < argc; ++i) {
    std::string name = argv[i];
    name = name.substr(name.find_last_of('/') + 1);
    std::vector<uint8_t> bytes = Read(argv[i]);
    if (bytes.empty()) {
      std::fprintf(stderr, "make-fuzz-seeds: cannot read %s\n", argv[i]);
      return 1;
    }
    modules.emplace_back(name, bytes);
  }
  for (const auto& [name, bytes] : modules) {
    if (!Write(loadDir + "/" + name, bytes)) return 1;
    for (size_t s = 0; s < kScripts.size(); ++s) {
      std::vector<uint8_t> input = kScripts[s];
      input.insert(input.end(), bytes.begin(), bytes.end());
      if (!Write(playDir + "/" + name + ".ops" + std::to_string(s), input)) return 1;
    }
  }
  return 0;
}
