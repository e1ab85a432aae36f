// The format layer as the decoding interface shows it: probing, the
// format's name, cells in the format's notation, the stereo separation.
#include <mgm.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "music/module_format.h"
#include "music/song.h"
#include "tests/support/module_builder.h"

namespace {

std::string FormatXm(const mgm_cell& c) {
  char text[32];
  const mgm::Cell cell{c.note, c.instrument, c.volume, c.effect, c.param};
  const std::size_t n = mgm::kXmFormat.formatCell(cell, text, sizeof text);
  EXPECT_EQ(n, std::string(text).size());
  return text;
}

// Cells as FastTracker 2 shows them (the volume column's effect letters as
// OpenMPT writes them), "..." where the cell leaves a field empty.
TEST(FormatLayer, XmCellsInTrackerNotation) {
  struct Case {
    mgm_cell cell;
    const char* text;
  } cases[] = {
      {{0, 0, 0, 0, 0}, "... .. .. ..."},
      {{1, 1, 0, 0, 0}, "C-0 01 .. ..."},
      {{49, 0x1F, 0x50, 0x0A, 0x0F}, "C-4 1F 40 A0F"},
      {{96, 0x80, 0x10, 0x0F, 0x06}, "B-7 80 00 F06"},
      {{2, 0, 0x30, 0x03, 0x20}, "C#0 .. 20 320"},
      {{97, 0, 0, 0, 0}, "=== .. .. ..."},
      {{0, 0, 0x65, 0x00, 0x37}, "... .. -5 037"},  // arpeggio with a parameter
      {{0, 0, 0x7A, 0x0E, 0x91}, "... .. +A E91"},
      {{0, 0, 0x83, 0x14, 0x00}, "... .. D3 K00"},
      {{0, 0, 0x9F, 0x21, 0x12}, "... .. UF X12"},
      {{0, 0, 0xA1, 0x23, 0xFF}, "... .. S1 ZFF"},
      {{0, 0, 0xB2, 0, 0}, "... .. V2 ..."},
      {{0, 0, 0xC8, 0, 0}, "... .. P8 ..."},
      {{0, 0, 0xD1, 0, 0}, "... .. L1 ..."},
      {{0, 0, 0xE2, 0, 0}, "... .. R2 ..."},
      {{0, 0, 0xF3, 0, 0}, "... .. M3 ..."},
      {{0, 0, 0x0F, 0, 0}, "... .. .. ..."},  // below 0x10 the column is empty
  };
  for (const Case& c : cases) EXPECT_EQ(FormatXm(c.cell), c.text) << "note " << int(c.cell.note);
}

// What the first bytes tell, without a song: the XM ID text; nothing for
// other bytes, a cut ID text or a null pointer.
TEST(FormatLayer, ProbeNamesTheFormatOfTheFirstBytes) {
  const std::vector<uint8_t> xm = BuildXm(XmModule{});
  const std::vector<uint8_t> text(2000, 'a');
  EXPECT_EQ(mgm_probe(xm.data(), xm.size()), MGM_FORMAT_XM);
  EXPECT_EQ(mgm_probe(xm.data(), 17), MGM_FORMAT_XM);
  EXPECT_EQ(mgm_probe(xm.data(), 16), MGM_FORMAT_NONE);
  EXPECT_EQ(mgm_probe(text.data(), text.size()), MGM_FORMAT_NONE);
  EXPECT_EQ(mgm_probe(nullptr, 5000), MGM_FORMAT_NONE);
  EXPECT_EQ(mgm_probe(xm.data(), 0), MGM_FORMAT_NONE);
}

struct Song {
  mgm_song* song = nullptr;
  explicit Song(const std::vector<uint8_t>& image) {
    mgm_error error{};
    song = mgm_open_memory(image.data(), image.size(), nullptr, &error);
    EXPECT_NE(song, nullptr) << error.message;
  }
  ~Song() { mgm_close(song); }
  Song(const Song&) = delete;
  Song& operator=(const Song&) = delete;
};

TEST(FormatLayer, InfoNamesTheFormatAndTheCellsAreWrittenInItsNotation) {
  XmModule m;
  m.tracker = "FastTracker v2.00";
  m.patterns = {XmPattern{.rows = 4, .events = {{1, 2, {49, 1, 0x50, 0x0A, 0x0F}}}}};
  m.instruments = {XmInstrument{.samples = {Sample8({0, 50, 0, -50})}}};
  Song ft2(BuildXm(m));
  mgm_info info{};
  ASSERT_EQ(mgm_get_info(ft2.song, &info), MGM_OK);
  EXPECT_EQ(info.format, MGM_FORMAT_XM);
  EXPECT_STREQ(info.format_name, "FastTracker II XM");
  char text[32];
  EXPECT_EQ(mgm_format_cell(ft2.song, 0, 1, 2, text, sizeof text), 13);
  EXPECT_STREQ(text, "C-4 01 40 A0F");
  // Cut short, the text stays terminated and the length is the whole one's.
  EXPECT_EQ(mgm_format_cell(ft2.song, 0, 1, 2, text, 5), 13);
  EXPECT_STREQ(text, "C-4 ");
  EXPECT_EQ(mgm_format_cell(ft2.song, 0, 4, 0, text, sizeof text), -1);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(mgm_format_cell(nullptr, 0, 0, 0, text, sizeof text), -1);

  m.tracker = "MilkyTracker 1.00.00";
  Song milky(BuildXm(m));
  ASSERT_EQ(mgm_get_info(milky.song, &info), MGM_OK);
  EXPECT_STREQ(info.format_name, "XM (MilkyTracker 1.00.00)");
}

// Two notes panned hard left and 0x40 right of the centre: the separation
// scales the mix's side about its middle; 100 is the render as it was.
TEST(FormatLayer, StereoSeparationScalesThePanning) {
  XmModule m;
  m.channels = 2;
  XmInstrument in{.samples = {Sample8(std::vector<int32_t>(64, 100), 1, 0, 64)}};
  m.instruments = {in};
  m.patterns = {XmPattern{.rows = 8, .events = {{0, 0, {49, 1, 0, 0x08, 0x00}}, {0, 1, {49, 1, 0, 0x08, 0xC0}}}}};
  const std::vector<uint8_t> image = BuildXm(m);
  auto render = [&](int percent, bool seekBack) {
    Song s(image);
    if (percent >= 0) {
      EXPECT_EQ(mgm_set_stereo_separation_percent(s.song, percent), MGM_OK);
    }
    std::vector<int16_t> frames(2 * 4096);
    if (seekBack) {
      mgm_render_s16(s.song, frames.data(), 4096);
      mgm_seek_seconds(s.song, 0);
    }
    mgm_render_s16(s.song, frames.data(), 4096);
    return frames;
  };
  const std::vector<int16_t> plain = render(-1, false);
  EXPECT_EQ(render(100, false), plain);
  // Mono: both sides the same everywhere.
  const std::vector<int16_t> mono = render(0, false);
  for (std::size_t i = 3000; i < mono.size(); i += 2) ASSERT_EQ(mono[i], mono[i + 1]) << i;
  // Twice as wide: the left side louder, the right one quieter (the
  // hard-left note's share of it goes out of phase).
  const std::vector<int16_t> wide = render(200, false);
  const std::size_t at = 2 * 3000;
  EXPECT_GT(plain[at + 1], 0);
  EXPECT_GT(wide[at], plain[at]);
  EXPECT_LT(wide[at + 1], plain[at + 1]);
  // Exactly: left' = (L + R + 2 (L - R)) / 2 and right' = (L + R - 2 (L - R)) / 2 of the mix,
  // within the 16-bit rounding.
  EXPECT_NEAR(wide[at], (3 * plain[at] - plain[at + 1]) / 2, 2);
  EXPECT_NEAR(wide[at + 1], (3 * plain[at + 1] - plain[at]) / 2, 2);
  // Seeking back keeps the separation set.
  EXPECT_EQ(render(200, true), wide);
  Song s(image);
  EXPECT_EQ(mgm_set_stereo_separation_percent(s.song, 201), MGM_ERROR_BAD_ARGUMENT);
  EXPECT_EQ(mgm_set_stereo_separation_percent(s.song, -1), MGM_ERROR_BAD_ARGUMENT);
  EXPECT_EQ(mgm_set_stereo_separation_percent(nullptr, 50), MGM_ERROR_BAD_ARGUMENT);
}

// A named pipe is opened once: the probe's bytes and the loader's come from
// the same stream.
TEST(FormatLayer, APipeIsReadOnce) {
  XmModule m;
  m.instruments = {XmInstrument{.samples = {Sample8({0, 50, 0, -50})}}};
  const std::vector<uint8_t> image = BuildXm(m);
  const std::string path = ::testing::TempDir() + "format_layer_pipe." + std::to_string(getpid());
  std::remove(path.c_str());
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  std::thread writer([&] {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return;
    std::fwrite(image.data(), 1, image.size(), f);
    std::fclose(f);
  });
  mgm_error error{};
  mgm_song* song = mgm_open_file(path.c_str(), nullptr, &error);
  writer.join();
  std::remove(path.c_str());
  EXPECT_NE(song, nullptr) << error.message;
  mgm_close(song);
}

}  // namespace
