// Seeking over a quiet row's later ticks at once: the song it leaves is the
// one its ticks played in full leave, record for record, and seeks through
// quiet and busy rows land on the render.
#include <mgm.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "music/mgm_song.h"
#include "music/mix/mixer.h"
#include "music/seek_rows.h"
#include "music/sequencer.h"
#include "music/song.h"
#include "tests/music/seek_checks.h"
#include "tests/support/module_builder.h"

using namespace mgm;

namespace {

// One thing a row can do on its later ticks, or a state that lasts (a fading
// or released note, an envelope looping, an auto-vibrato, a tremor's
// silence), each in a block of six rows of its own: the cell on the
// block's second row, `next` on its third, and `restore` on its last, which
// sets the channel back to a plain note.
struct RowCase {
  int channel;
  XmCell cell;
  XmCell next{};
  XmCell restore{};
};

const XmCell kPlainNote{48, 1, 0x30};

// Four channels at speed 7: blocks of quiet rows around each case, on
// forward, ping-pong and one-shot samples (instruments 1, 6, 5), then a
// pattern loop and a tempo change.
std::vector<uint8_t> QuietAndBusyRows() {
  const RowCase cases[] = {
      {0, {0, 0, 0, 0x4, 0x46}},                             // vibrato
      {1, {0, 0, 0, 0xE, 0xE2}},                             // a pattern delay: quiet
      {2, {0, 0, 0x65}},                                     // volume-column slide
      {3, {0, 0, 0, 0x0, 0x37}},                             // arpeggio
      {0, {0, 0, 0xD3}},                                     // volume-column panning slide
      {1, {0, 0, 0, 0xA, 0x04}},                             // volume slide
      {2, {0, 0, 0, 0xE, 0xC3}, {}, kPlainNote},             // note cut
      {3, {0, 0, 0, 0xE, 0xD2}},                             // note delay
      {0, {45, 1, 0, 0xE, 0x93}},                            // retrigger
      {1, {0, 0, 0, 0x14, 0x04}, {}, kPlainNote},            // key-off on tick 4
      {2, {0, 0, 0, 0x11, 0x0F}, {}, {0, 0, 0, 0x10, 0x40}},  // global volume slide
      {3, {46, 1, 0, 0x1D, 0x21}, {}, {0, 0, 0x40}},         // tremor, silent rows after it
      {0, {0, 0, 0, 0xE, 0xA4}},                             // fine volume slide: quiet
      {1, {30, 1, 0, 0x3, 0x08}},                            // tone portamento
      {2, {0, 0, 0, 0x19, 0x30}},                            // panning slide
      {3, {52, 1, 0, 0x7, 0x44}},                            // tremolo
      {0, {40, 3}, {}, kPlainNote},                          // a looped envelope
      {1, {40, 4}, {}, kPlainNote},                          // auto-vibrato
      {2, {40, 2}, {97}, kPlainNote},                        // held on its sustain, then released
      {3, {40, 7}, {97}, kPlainNote},                        // fading after its key-off
      {0, {97}, {}, kPlainNote},                             // key-off without fade-out: quiet
      {1, {0, 0, 0, 0xC, 20}},                               // a volume set: a ramp, quiet
      {2, {0, 0, 0, 0x8, 200}},                              // a panning set: quiet
      {3, {44, 1, 0, 0x9, 0x02}},                            // sample offset: quiet
      {0, {0, 0, 0, 0xF, 3}, {}, {0, 0, 0, 0xF, 7}},         // speed change
      {1, {0, 0, 0, 0xF, 200}, {}, {0, 0, 0, 0xF, 170}},     // tempo change
  };
  XmModule m;
  m.channels = 4;
  m.tempo = 7;
  m.bpm = 170;
  m.orders = {0, 1, 0};
  XmPattern a{.rows = static_cast<uint16_t>(6 * std::size(cases) + 2)}, b{.rows = 16};
  const uint8_t first[] = {1, 6, 5, 1};
  for (int c = 0; c < 4; ++c) a.events.push_back({0, c, {static_cast<uint8_t>(40 + 5 * c), first[c], 0x38}});
  int row = 0;
  for (const RowCase& k : cases) {
    a.events.push_back({row + 1, k.channel, k.cell});
    if (k.next.note != 0 || k.next.effect != 0 || k.next.volume != 0) a.events.push_back({row + 2, k.channel, k.next});
    if (k.restore.note != 0 || k.restore.effect != 0 || k.restore.volume != 0)
      a.events.push_back({row + 5, k.channel, k.restore});
    row += 6;
  }
  b.events.push_back({0, 2, {0, 0, 0, 0xE, 0x60}});
  b.events.push_back({3, 0, {50, 6}});
  b.events.push_back({6, 2, {0, 0, 0, 0xE, 0x62}});  // pattern loop
  b.events.push_back({9, 1, {38, 2}});
  m.patterns = {a, b};

  std::vector<int32_t> wave(200);
  for (size_t i = 0; i < wave.size(); ++i) wave[i] = static_cast<int32_t>(i % 40) * 3 - 60;
  XmInstrument plain, held, looping, wobbly, once, pingPong, fading;
  plain.samples = {Sample8(wave, 1, 20, 60)};
  plain.vibSweep = 20;  // depth 0: the sweep and position move, the pitch does not
  plain.vibRate = 9;
  held.samples = {Sample8(wave, 1, 30, 90)};
  held.vol = {.points = {{0, 64}, {6, 40}, {30, 0}}, .sustain = 1, .type = 1 | 2};
  held.pan = {.points = {{0, 10}, {5, 50}}, .type = 1};
  looping.samples = {Sample8(wave, 1, 0, 200)};
  looping.vol = {.points = {{0, 64}, {8, 20}, {16, 60}}, .loopStart = 0, .loopEnd = 2, .type = 1 | 4};
  wobbly.samples = {Sample8(wave, 1, 0, 200)};
  wobbly.vibDepth = 5;
  wobbly.vibRate = 30;
  once.samples = {Sample8(std::vector<int32_t>(wave.begin(), wave.begin() + 150))};
  pingPong.samples = {Sample8(wave, 2, 30, 90)};
  fading.samples = {Sample8(wave, 1, 20, 60)};
  fading.fadeout = 3000;
  m.instruments = {plain, held, looping, wobbly, once, pingPong, fading};
  return BuildXm(m);
}

struct Copy {
  SavedState state{};
  std::vector<unsigned char> records;
  explicit Copy(const mgm_song& m) : records(SavedRecordBytes(m)) { state.records = records.data(); }
};

// A voice nobody hears any more (not its channel's, silent, nothing to
// ramp to) stays wherever the mixer's last run found it so: its place is
// never heard, since the channel's next note copies its other voice over it.
bool Unheard(const mgm_song& m, const Copy& c, int32_t index) {
  const Voice& v = reinterpret_cast<const Voice*>(c.records.data())[index];
  const Channel* channels = reinterpret_cast<const Channel*>(c.records.data() + m.voiceBytes);
  return channels[index / 2].voice != m.song.voices + index && v.currentLeft == 0 && v.currentRight == 0 &&
         v.targetLeft == 0 && v.targetRight == 0;
}

// The same song record, channels and pass record, and the same voices but
// for those nobody hears in either.
bool SameState(const mgm_song& m, const Copy& a, const Copy& b) {
  if (std::memcmp(&a.state.song, &b.state.song, sizeof(Song)) != 0) return false;
  const auto voices = static_cast<int32_t>(m.voiceBytes / sizeof(Voice));
  for (int32_t i = 0; i < voices; ++i) {
    if (Unheard(m, a, i) && Unheard(m, b, i)) continue;
    if (std::memcmp(a.records.data() + i * sizeof(Voice), b.records.data() + i * sizeof(Voice), sizeof(Voice)) != 0)
      return false;
  }
  return std::equal(a.records.begin() + static_cast<std::ptrdiff_t>(m.voiceBytes), a.records.end(),
                    b.records.begin() + static_cast<std::ptrdiff_t>(m.voiceBytes));
}

TEST(QuietRows, ARowRunAtOnceLeavesTheSongAsItsTicksPlayedInFull) {
  const std::vector<uint8_t> image = QuietAndBusyRows();
  for (const uint32_t rate : {48000u, 44100u, 8000u}) {
    SCOPED_TRACE("at " + std::to_string(rate) + " Hz");
    const mgm_options options{rate, 2};
    mgm_song* song = mgm_open_memory(image.data(), image.size(), &options, nullptr);
    ASSERT_NE(song, nullptr);
    mgm_song& m = *song;
    Song& s = m.song;
    Restart(m);
    Copy before(m), skipped(m), full(m);
    int quiet = 0, busy = 0;
    while (true) {
      const bool firstLater = s.tick == 1;
      const std::string where = "order " + std::to_string(s.order) + " row " + std::to_string(s.row);
      if (PlayTick(s, 2)) break;
      if (firstLater) {
        SaveState(m, before.state);
        uint64_t ticks = 0;
        const uint64_t run = RunQuietRowRest(s, m.mix, UINT64_MAX, &ticks);
        if (run == 0) {
          SaveState(m, skipped.state);
          EXPECT_TRUE(SameState(m, before, skipped)) << where << ": a row not run at once is left as it was";
          ++busy;
        } else {
          ++quiet;
          SaveState(m, skipped.state);
          // Short of the row's end: not run, nothing changed.
          LoadState(m, before.state);
          uint64_t none = 0;
          EXPECT_EQ(RunQuietRowRest(s, m.mix, run - 1, &none), 0u) << where;
          SaveState(m, full.state);
          EXPECT_TRUE(SameState(m, before, full)) << where;
          // The row's ticks one by one, each run through.
          uint64_t frames = 0, played = 0;
          while (true) {
            const auto n = static_cast<uint32_t>(s.tickFramesLeft);
            AdvanceVoices(s, m.mix, n);
            frames += n;
            s.tickFramesLeft = 0;
            if (s.tick == 0) break;
            ASSERT_FALSE(PlayTick(s, 2)) << where;
            ++played;
          }
          SaveState(m, full.state);
          EXPECT_EQ(frames, run) << where;
          EXPECT_EQ(played, ticks) << where;
          EXPECT_TRUE(SameState(m, skipped, full)) << where << ": the row run at once";
          continue;
        }
      }
      if (s.tickFramesLeft > 0) AdvanceVoices(s, m.mix, static_cast<uint32_t>(s.tickFramesLeft));
      s.tickFramesLeft = 0;
    }
    // The song holds both kinds, many times over.
    EXPECT_GT(quiet, 40);
    EXPECT_GT(busy, 20);
    mgm_close(song);
  }
}

TEST(QuietRows, SeeksThroughQuietAndBusyRowsLandOnTheRender) {
  ExpectSeeksLandOnTheRender(QuietAndBusyRows(), 3, "quiet and busy rows");
}

}  // namespace
