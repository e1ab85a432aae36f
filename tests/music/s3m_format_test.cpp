// S3M through the decoding interface: probed by its mark, named, its cells
// handed out as stored and written in ST3's notation, played.
#include <mgm.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/music/s3m_fixture.h"

namespace {

struct Opened {
  mgm_song* song = nullptr;
  explicit Opened(const std::vector<uint8_t>& image) {
    mgm_error error{};
    song = mgm_open_memory(image.data(), image.size(), nullptr, &error);
    EXPECT_NE(song, nullptr) << error.message;
  }
  ~Opened() { mgm_close(song); }
};

S3mModule Sample() {
  S3mModule m = S3mWithSine(2);
  m.title = "probe me";
  m.instruments[0].name = "sine of thirty-two samples, looped";
  S3mPattern p;
  p.events = {{0, 0, {.note = S3mNote(4, 0), .instrument = 1, .volume = 64, .effect = S3mEffect('D'), .param = 0x04}},
              {1, 0, {.note = kS3mNoteCut}},
              {2, 1, {.note = S3mNote(9, 11), .instrument = 99, .volume = 0, .effect = S3mEffect('Z'), .param = 0x7F}},
              {3, 1, {.effect = S3mEffect('S'), .param = 0xB2}}};
  m.patterns = {p};
  return m;
}

TEST(S3mFormat, ProbedByItsMark) {
  const std::vector<uint8_t> image = BuildS3m(Sample());
  EXPECT_EQ(mgm_probe(image.data(), image.size()), MGM_FORMAT_S3M);
  EXPECT_EQ(mgm_probe(image.data(), 48), MGM_FORMAT_S3M);
  EXPECT_EQ(mgm_probe(image.data(), 47), MGM_FORMAT_NONE);
  std::vector<uint8_t> other = image;
  other[47] = 'N';
  EXPECT_EQ(mgm_probe(other.data(), other.size()), MGM_FORMAT_NONE);
}

TEST(S3mFormat, InfoNamesTheFormatTrackerAndInstruments) {
  S3mModule m = Sample();
  m.trackerVersion = 0x3214;
  Opened s(BuildS3m(m));
  ASSERT_NE(s.song, nullptr);
  mgm_info info{};
  ASSERT_EQ(mgm_get_info(s.song, &info), MGM_OK);
  EXPECT_EQ(info.format, MGM_FORMAT_S3M);
  EXPECT_STREQ(info.format_name, "ScreamTracker 3");
  EXPECT_STREQ(info.tracker, "Impulse Tracker 2.14");
  EXPECT_STREQ(info.title, "probe me");
  EXPECT_EQ(info.channels, 2u);
  EXPECT_FALSE(info.linear_frequencies);
  mgm_instrument instrument{};
  ASSERT_EQ(mgm_get_instrument(s.song, 0, &instrument), MGM_OK);
  EXPECT_STREQ(instrument.name, "sine of thirty-two sam");  // 22 characters kept
}

TEST(S3mFormat, AdlibInstrumentsAreSaidToStaySilent) {
  S3mModule m = Sample();
  {
    Opened s(BuildS3m(m));
    mgm_info info{};
    ASSERT_EQ(mgm_get_info(s.song, &info), MGM_OK);
    EXPECT_EQ(info.warnings, 0u) << info.warning;
  }
  S3mSample adlib;
  adlib.type = S3mSampleType::AdlibMelody;
  adlib.tag = "SCRI";
  m.instruments.push_back(adlib);
  Opened s(BuildS3m(m));
  mgm_info info{};
  ASSERT_EQ(mgm_get_info(s.song, &info), MGM_OK);
  EXPECT_EQ(info.warnings, MGM_WARNING_SILENT_INSTRUMENTS);
  EXPECT_NE(std::strstr(info.warning, "Adlib"), nullptr) << info.warning;
}

TEST(S3mFormat, CellsAsStoredAndInSt3sNotation) {
  Opened s(BuildS3m(Sample()));
  ASSERT_NE(s.song, nullptr);
  struct Case {
    uint32_t row, channel;
    mgm_cell cell;
    const char* text;
  };
  const Case cases[] = {
      {0, 0, {49, 1, 0x50, 4, 0x04}, "C-4 01 64 D04"},
      {1, 0, {254, 0, 0, 0, 0}, "^^. .. .. ..."},
      {2, 1, {120, 99, 0x10, 26, 0x7F}, "B-9 99 00 Z7F"},
      {3, 1, {0, 0, 0, 19, 0xB2}, "... .. .. SB2"},
      {4, 0, {0, 0, 0, 0, 0}, "... .. .. ..."},
  };
  for (const Case& c : cases) {
    mgm_cell cell{};
    ASSERT_EQ(mgm_get_cell(s.song, 0, c.row, c.channel, &cell), MGM_OK);
    EXPECT_EQ(std::memcmp(&cell, &c.cell, sizeof cell), 0) << c.text;
    char text[32];
    EXPECT_EQ(mgm_format_cell(s.song, 0, c.row, c.channel, text, sizeof text), int(std::strlen(c.text)));
    EXPECT_STREQ(text, c.text);
  }
}

TEST(S3mFormat, PlaysThroughTheDecodingInterface) {
  Opened s(BuildS3m(Sample()));
  ASSERT_NE(s.song, nullptr);
  std::vector<int16_t> frames(2 * 4800);
  ASSERT_EQ(mgm_render_s16(s.song, frames.data(), 4800), 4800u);
  int32_t peak = 0;
  for (int16_t v : frames) peak = v > peak ? v : (-v > peak ? -v : peak);
  EXPECT_GT(peak, 1000);
}

// Every S3M rule's state lives in the song's records: a seek back lands on
// exactly the sound of the render from the start.
TEST(S3mFormat, SeekingGivesTheBytesOfTheRenderFromTheStart) {
  S3mModule m = S3mWithSine(2);
  S3mPattern p;
  const char letters[] = "DEFHIJKQRSU";
  for (int row = 0; row < 64; ++row)
    for (int c = 0; c < 2; ++c) {
      S3mCell cell{.effect = S3mEffect(letters[(row + c) % 11]), .param = uint8_t(0x11 * (1 + row % 5))};
      if (row % 4 == c) {
        cell.note = S3mNote(4 + c, row % 12);
        cell.instrument = 1;
      }
      p.events.push_back({row, c, cell});
    }
  m.patterns = {p};
  Opened s(BuildS3m(m));
  ASSERT_NE(s.song, nullptr);
  const size_t frames = 48000 * 4;
  std::vector<int16_t> whole(2 * frames);
  ASSERT_EQ(mgm_render_s16(s.song, whole.data(), frames), frames);
  ASSERT_EQ(mgm_seek_seconds(s.song, 2.5), MGM_OK);
  std::vector<int16_t> tail(2 * (frames - 120000));
  ASSERT_EQ(mgm_render_s16(s.song, tail.data(), frames - 120000), frames - 120000);
  EXPECT_TRUE(std::equal(tail.begin(), tail.end(), whole.begin() + 2 * 120000));
  EXPECT_GT(*std::max_element(tail.begin(), tail.end()), 1000);  // there is sound to compare
}

}  // namespace
