// The composer: reading the score's notation, synthesising the samples and
// writing the XM bytes.
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "tools/compose/score.h"
#include "tools/compose/synth.h"
#include "tools/compose/xm_writer.h"

namespace {

// A one-channel score around the given track body and pattern line.
std::string OneChannelScore(const std::string& trackBody, int rows, const std::string& patternLine = "1 t") {
  return "title Test\nchannels 1\ninstrument a\n  wave pulse 32 16\ninstrument b\n  wave saw 16\n"
         "track t a\n  " + trackBody + "\npattern p " + std::to_string(rows) + "\n  " + patternLine +
         "\norder p\n";
}

struct TokenCase {
  const char* token;
  ScoreCell cell;
};

TEST(ComposeScore, RowTokensBecomeCells) {
  const TokenCase cases[] = {
      {".", {0, 0, 0, 0, 0}},
      {"C-0", {1, 1, 0, 0, 0}},
      {"C-4", {49, 1, 0, 0, 0}},
      {"C#4", {50, 1, 0, 0, 0}},
      {"B-7", {96, 1, 0, 0, 0}},
      {"off", {97, 0, 0, 0, 0}},
      {"D-5:v40:A0F", {63, 1, 0x10 + 40, 10, 0x0F}},
      {"D-5:@b", {63, 2, 0, 0, 0}},
      {"D-5:305", {63, 0, 0, 3, 0x05}},      // tone portamento slides legato
      {"D-5:5A0", {63, 0, 0, 5, 0xA0}},
      {"E61", {0, 0, 0, 14, 0x61}},
      {"047", {0, 0, 0, 0, 0x47}},
      {"D00", {0, 0, 0, 13, 0x00}},
      {"v0", {0, 0, 0x10, 0, 0}},
      {"v64", {0, 0, 0x50, 0, 0}},
      {"v-3", {0, 0, 0x63, 0, 0}},
      {"v+F", {0, 0, 0x7F, 0, 0}},
      {"vd2", {0, 0, 0x82, 0, 0}},
      {"vu2", {0, 0, 0x92, 0, 0}},
      {"vs4", {0, 0, 0xA4, 0, 0}},
      {"vv4", {0, 0, 0xB4, 0, 0}},
      {"vp8", {0, 0, 0xC8, 0, 0}},
      {"vl1", {0, 0, 0xD1, 0, 0}},
      {"vr1", {0, 0, 0xE1, 0, 0}},
      {"vm4", {0, 0, 0xF4, 0, 0}},
      {"K00", {0, 0, 0, 20, 0}},
  };
  for (const TokenCase& c : cases) {
    Score score;
    std::string error;
    ASSERT_TRUE(ParseScore(OneChannelScore(c.token, 1), &score, &error)) << c.token << ": " << error;
    const ScoreCell& got = score.patterns[0].cells[0];
    EXPECT_EQ(got.note, c.cell.note) << c.token;
    EXPECT_EQ(got.instrument, c.cell.instrument) << c.token;
    EXPECT_EQ(got.volume, c.cell.volume) << c.token;
    EXPECT_EQ(got.effect, c.cell.effect) << c.token;
    EXPECT_EQ(got.param, c.cell.param) << c.token;
  }
}

TEST(ComposeScore, RepeatsRestsInlineNotesAndTrackVolumes) {
  // The track, C-4 and three empty rows, twice at volume 20 (the suffixes in
  // either order); a rest of two rows; an inline B-3 on instrument b that
  // lasts two rows.
  for (const char* line : {"1 t*2%20 ~2 @b B-3:v10/2", "1 t%20*2 ~2 @b B-3:v10/2"}) {
    Score score;
    std::string error;
    ASSERT_TRUE(ParseScore(OneChannelScore("C-4 .*3", 12, line), &score, &error)) << line << ": " << error;
    const std::vector<ScoreCell>& cells = score.patterns[0].cells;
    ASSERT_EQ(cells.size(), 12u);
    for (int row : {0, 4}) {
      EXPECT_EQ(cells[row].note, 49) << line << " row " << row;
      EXPECT_EQ(cells[row].volume, 0x10 + 20) << line << " row " << row;
    }
    for (int row : {1, 2, 3, 5, 6, 7, 8, 9, 11}) EXPECT_EQ(cells[row].note, 0) << line << " row " << row;
    EXPECT_EQ(cells[10].note, 48) << line;
    EXPECT_EQ(cells[10].instrument, 2) << line;
    EXPECT_EQ(cells[10].volume, 0x10 + 10) << line;  // its own volume is kept
  }
}

TEST(ComposeScore, EchoLinesAreDelayedAndPlayedByAnotherInstrument) {
  Score score;
  std::string error;
  // Four rows C-4 D-4 E-4 F-4 on instrument a, echoed two rows late by b.
  ASSERT_TRUE(ParseScore(OneChannelScore("C-4 D-4 E-4:305 F-4", 4, "1 >2 @b t%9"), &score, &error)) << error;
  const std::vector<ScoreCell>& cells = score.patterns[0].cells;
  EXPECT_EQ(cells[0].note, 0);
  EXPECT_EQ(cells[1].note, 0);
  EXPECT_EQ(cells[2].note, 49);
  EXPECT_EQ(cells[2].instrument, 2);
  EXPECT_EQ(cells[2].volume, 0x10 + 9);
  EXPECT_EQ(cells[3].note, 51);
  EXPECT_EQ(cells[3].instrument, 2);
  // A legato note keeps its missing instrument, and F-4 falls off the end.
  Score legato;
  ASSERT_TRUE(ParseScore(OneChannelScore("C-4 D-4 E-4:305 F-4", 4, "1 >1 @b t"), &legato, &error)) << error;
  EXPECT_EQ(legato.patterns[0].cells[3].note, 53);
  EXPECT_EQ(legato.patterns[0].cells[3].instrument, 0);
}

TEST(ComposeScore, SharpIsNotAComment) {
  Score score;
  std::string error;
  ASSERT_TRUE(ParseScore(OneChannelScore("A#4 G#1 # a comment C-4", 2), &score, &error)) << error;
  EXPECT_EQ(score.patterns[0].cells[0].note, 4 * 12 + 10 + 1);
  EXPECT_EQ(score.patterns[0].cells[1].note, 1 * 12 + 8 + 1);
}

TEST(ComposeScore, LoopMarksTheRestartPosition) {
  Score score;
  std::string error;
  std::string text = OneChannelScore(".", 1) + "pattern q 1\norder p\norder loop q p\n";
  ASSERT_TRUE(ParseScore(text, &score, &error)) << error;
  EXPECT_EQ(score.order, (std::vector<int>{0, 0, 1, 0}));
  EXPECT_EQ(score.restart, 2);
}

TEST(ComposeScore, MistakesAreRefusedWithTheirLine) {
  struct Case {
    std::string text;
    const char* line;
  };
  const Case cases[] = {
      {OneChannelScore("C-4 C-4", 3), "line 10:"},           // the channel has 2 rows, the pattern 3
      {OneChannelScore("H-4", 1), "line 8:"},                // no such note
      {OneChannelScore("C-8", 1), "line 8:"},                // beyond B-7
      {OneChannelScore("C-4:v65", 1), "line 8:"},            // volume above 64
      {OneChannelScore("C-4", 1, "1 nothing"), "line 10:"},  // unknown track
      {OneChannelScore("C-4", 1, "2 t"), "line 10:"},        // no channel 2
      {OneChannelScore("C-4:@zz", 1), "line 8:"},            // unknown instrument
  };
  for (const Case& c : cases) {
    Score score;
    std::string error;
    EXPECT_FALSE(ParseScore(c.text, &score, &error)) << c.text;
    EXPECT_EQ(error.rfind(c.line, 0), 0u) << error;
  }
  Score score;
  std::string error;
  EXPECT_FALSE(ParseScore("channels 1\ninstrument a\n  volume 30\n", &score, &error));  // no wave
  EXPECT_FALSE(ParseScore("title This title is far too long\n", &score, &error));
  EXPECT_FALSE(ParseScore("channels 1\ninstrument a\n  wave saw 16\n  volenv 5:64 9:0\n", &score, &error));
}

TEST(ComposeSynth, PulseLevelsAreTwiceTheAmplitudeApartWithoutOffset) {
  for (int high : {4, 8, 16}) {
    std::vector<int8_t> wave = SynthesisePulse(32, high, 40);
    ASSERT_EQ(wave.size(), 32u);
    int upper = wave[0];
    int lower = wave[31];
    EXPECT_EQ(upper - lower, 80) << high;
    EXPECT_EQ(std::accumulate(wave.begin(), wave.end(), 0), 0) << high;
    for (int i = 0; i < 32; ++i) EXPECT_EQ(wave[i], i < high ? upper : lower) << high << " " << i;
  }
  std::vector<int8_t> square = SynthesisePulse(32, 16, 40);
  EXPECT_EQ(square[0], 40);
  EXPECT_EQ(square[31], -40);
}

TEST(ComposeSynth, RampsTrianglesNoiseAndKick) {
  std::vector<int8_t> saw = SynthesiseSaw(16, 56);
  EXPECT_EQ(saw.front(), -56);
  EXPECT_EQ(saw.back(), 56);
  for (size_t i = 1; i < saw.size(); ++i) EXPECT_GT(saw[i], saw[i - 1]);

  std::vector<int8_t> triangle = SynthesiseTriangle(32, 60);
  EXPECT_EQ(triangle[0], 0);
  EXPECT_EQ(triangle[8], 60);
  EXPECT_EQ(triangle[16], 0);
  EXPECT_EQ(triangle[24], -60);

  // The same seed gives the same noise; a decaying burst dies away.
  EXPECT_EQ(SynthesiseNoise(256, 64, 7, 0), SynthesiseNoise(256, 64, 7, 0));
  EXPECT_NE(SynthesiseNoise(256, 64, 7, 0), SynthesiseNoise(256, 64, 8, 0));
  std::vector<int8_t> burst = SynthesiseNoise(1000, 100, 7, 100);
  int early = 0;
  int late = 0;
  for (int i = 0; i < 100; ++i) {
    early = std::max(early, std::abs(int{burst[i]}));
    late = std::max(late, std::abs(int{burst[900 + i]}));
  }
  EXPECT_GT(early, 80);
  EXPECT_LE(late, 1);

  std::vector<int8_t> kick = SynthesiseKick(800, 120, 48, 190);
  EXPECT_EQ(kick[0], 0);
  EXPECT_GT(*std::max_element(kick.begin(), kick.begin() + 48), 100);  // the first cycle is near full level
  EXPECT_LE(std::abs(int{kick.back()}), 1);
}

TEST(ComposeWriter, HeaderPatternsAndDeltaCodedSamples) {
  Score score;
  std::string error;
  std::string text =
      "title Test\nspeed 5\nbpm 140\nchannels 2\ninstrument a\n  wave pulse 4 2\n  amplitude 10\n"
      "  volume 33\n  relnote -12\n  loop pingpong\n"
      "track t a\n  C-4:v40:A0F .\npattern p 2\n  1 t\norder p loop p\n";
  ASSERT_TRUE(ParseScore(text, &score, &error)) << error;
  std::vector<uint8_t> xm = WriteModule(score);
  auto u16 = [&](size_t at) { return xm[at] | (xm[at + 1] << 8); };
  auto u32 = [&](size_t at) { return u16(at) | (u16(at + 2) << 16); };
  EXPECT_EQ(std::string(xm.begin(), xm.begin() + 17), "Extended Module: ");
  EXPECT_EQ(std::string(xm.begin() + 17, xm.begin() + 21), "Test");
  EXPECT_EQ(xm[21], 0);  // the title is padded with zeros, not spaces
  EXPECT_EQ(xm[37], 0x1A);
  EXPECT_EQ(u32(60), 276u);
  EXPECT_EQ(u16(64), 2);  // orders
  EXPECT_EQ(u16(66), 1);  // restart
  EXPECT_EQ(u16(68), 2);  // channels
  EXPECT_EQ(u16(70), 1);  // patterns
  EXPECT_EQ(u16(72), 1);  // instruments
  EXPECT_EQ(u16(74), 1);  // linear table
  EXPECT_EQ(u16(76), 5);
  EXPECT_EQ(u16(78), 140);
  // The pattern: a full cell as five plain bytes, then three empty cells.
  const std::vector<uint8_t> pattern = {9, 0, 0, 0, 0, 2, 0, 8, 0, 49, 1, 0x10 + 40, 10, 0x0F, 0x80, 0x80, 0x80};
  EXPECT_EQ(std::vector<uint8_t>(xm.begin() + 336, xm.begin() + 336 + pattern.size()), pattern);
  size_t instrument = 336 + pattern.size();
  EXPECT_EQ(u32(instrument), 263u);
  EXPECT_EQ(u16(instrument + 27), 1);   // one sample
  EXPECT_EQ(u32(instrument + 29), 40u);  // of 40 header bytes
  size_t sample = instrument + 263;
  EXPECT_EQ(u32(sample), 4u);       // length
  EXPECT_EQ(u32(sample + 4), 0u);   // loop start
  EXPECT_EQ(u32(sample + 8), 4u);   // loop length
  EXPECT_EQ(xm[sample + 12], 33);   // volume
  EXPECT_EQ(xm[sample + 14], 2);    // ping-pong, 8-bit
  EXPECT_EQ(static_cast<int8_t>(xm[sample + 16]), -12);
  // Pulse 4/2 at amplitude 10: 10, 10, -10, -10 as deltas.
  const std::vector<uint8_t> deltas = {10, 0, static_cast<uint8_t>(-20), 0};
  EXPECT_EQ(std::vector<uint8_t>(xm.begin() + sample + 40, xm.end()), deltas);
}

}  // namespace
