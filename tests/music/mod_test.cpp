// ProTracker MODs through the decoding interface: which files are MODs and
// how many channels their tags name, how cells, samples and FLT8's halves
// are read, and that every cut of a file loads from memory as from a file.
#include <mgm.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/mod_builder.h"

namespace {

struct Opened {
  mgm_song* song = nullptr;
  mgm_error error{};
  explicit Opened(const std::vector<uint8_t>& image) {
    song = mgm_open_memory(image.data(), image.size(), nullptr, &error);
  }
  ~Opened() { mgm_close(song); }
  Opened(const Opened&) = delete;
  Opened& operator=(const Opened&) = delete;
  mgm_info Info() const {
    mgm_info info{};
    EXPECT_EQ(mgm_get_info(song, &info), MGM_OK);
    return info;
  }
  std::string Cell(uint32_t pattern, uint32_t row, uint32_t channel) const {
    char text[32];
    mgm_format_cell(song, pattern, row, channel, text, sizeof text);
    return text;
  }
};

ModModule OneNote(int channels, const std::string& tag) {
  ModModule m;
  m.tag = tag;
  m.channels = channels;
  m.samples[0] = ModSquare(16, true);
  m.patterns = {ModPattern{{{0, 0, {ModPeriod("C-2"), 1, 0, 0}}}}};
  return m;
}

TEST(Mod, TagsNameTheChannels) {
  struct Case {
    const char* tag;
    uint32_t channels;
    const char* name;
  } cases[] = {
      {"M.K.", 4, "ProTracker MOD (M.K.)"}, {"M!K!", 4, "ProTracker MOD (M!K!)"},
      {"M&K!", 4, "ProTracker MOD (M&K!)"}, {"FLT4", 4, "ProTracker MOD (FLT4)"},
      {"4CHN", 4, "ProTracker MOD (4CHN)"}, {"6CHN", 6, "ProTracker MOD (6CHN)"},
      {"8CHN", 8, "ProTracker MOD (8CHN)"}, {"1CHN", 1, "ProTracker MOD (1CHN)"},
      {"9CHN", 9, "ProTracker MOD (9CHN)"}, {"10CH", 10, "ProTracker MOD (10CH)"},
      {"32CH", 32, "ProTracker MOD (32CH)"}, {"16CN", 16, "ProTracker MOD (16CN)"},
      {"03CH", 3, "ProTracker MOD (03CH)"}, {"OCTA", 8, "ProTracker MOD (OCTA)"},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> image = BuildMod(OneNote(static_cast<int>(c.channels), c.tag));
    EXPECT_EQ(mgm_probe(image.data(), image.size()), MGM_FORMAT_MOD) << c.tag;
    Opened mod(image);
    ASSERT_NE(mod.song, nullptr) << c.tag << ": " << mod.error.message;
    const mgm_info info = mod.Info();
    EXPECT_EQ(info.format, MGM_FORMAT_MOD) << c.tag;
    EXPECT_EQ(info.channels, c.channels) << c.tag;
    EXPECT_STREQ(info.format_name, c.name);
    EXPECT_EQ(info.instruments, 31u);
    EXPECT_EQ(info.initial_speed, 6u);
    EXPECT_EQ(info.initial_bpm, 125u);
    EXPECT_EQ(info.linear_frequencies, 0);
  }
  // Tags that name no channel count, and the cut tag: no MOD.
  for (const char* tag : {"0CHN", "00CH", "33CH", "99CN", "M.K", "MK.."}) {
    const std::vector<uint8_t> image = BuildMod(OneNote(4, tag));
    EXPECT_EQ(mgm_probe(image.data(), image.size()), MGM_FORMAT_NONE) << tag;
  }
  const std::vector<uint8_t> image = BuildMod(OneNote(4, "M.K."));
  EXPECT_EQ(mgm_probe(image.data(), 1083), MGM_FORMAT_NONE);
}

// 15 samples and no tag: taken only where every field makes sense.
TEST(Mod, SoundtrackerModulesAreToldBySense) {
  const ModModule good = OneNote(4, "");
  std::vector<uint8_t> image = BuildMod(good);
  EXPECT_EQ(mgm_probe(image.data(), image.size()), MGM_FORMAT_MOD);
  {
    Opened st(image);
    ASSERT_NE(st.song, nullptr) << st.error.message;
    EXPECT_EQ(st.Info().instruments, 15u);
    EXPECT_STREQ(st.Info().format_name, "Soundtracker MOD (15 samples)");
    EXPECT_EQ(st.Cell(0, 0, 0), "C-2 01 000");
  }
  struct Case {
    const char* what;
    size_t at;
    uint8_t value;
  } spoilt[] = {
      {"a control byte in the title", 3, 7},       {"a control byte in a sample name", 20 + 30 * 4 + 2, 1},
      {"a volume above 64", 20 + 25, 65},          {"song length 0", 470, 0},
      {"song length above 128", 470, 129},         {"an order of pattern 64", 472 + 10, 64},
      {"a sample number above 15", 600 + 4 * 5, 0x10}, {"a period beyond the table", 600 + 4 * 7, 0x0F},
  };
  for (const Case& c : spoilt) {
    std::vector<uint8_t> bad = image;
    bad[c.at] = c.value;
    EXPECT_EQ(mgm_probe(bad.data(), bad.size()), MGM_FORMAT_NONE) << c.what;
  }
  // Patterns cut off, and text that happens to fill the header.
  EXPECT_EQ(mgm_probe(image.data(), 600 + 1000), MGM_FORMAT_NONE);
  const std::vector<uint8_t> text(4000, 'a');
  EXPECT_EQ(mgm_probe(text.data(), text.size()), MGM_FORMAT_NONE);
  const std::vector<uint8_t> zeros(4000, 0);
  Opened none(zeros);
  EXPECT_EQ(none.song, nullptr);
  EXPECT_EQ(none.error.code, MGM_ERROR_NOT_MODULE);
}

// Periods become notes as ProTracker finds them (the first at or below);
// cells are written as ProTracker writes them.
TEST(Mod, CellsAsStoredInProTrackerNotation) {
  ModModule m = OneNote(4, "M.K.");
  m.patterns = {ModPattern{{{0, 0, {856, 1, 0xC, 0x40}},
                            {0, 1, {428, 31, 0xE, 0xD3}},
                            {0, 2, {113, 2, 0x0, 0x37}},
                            {0, 3, {430, 0, 0x0, 0x00}},
                            {1, 0, {1712, 0, 0xF, 0x7D}},
                            {1, 1, {56, 0, 0, 0}},
                            {1, 2, {2000, 0, 0, 0}},
                            {1, 3, {0, 17, 0xA, 0x0F}}}}};
  Opened mod(BuildMod(m));
  ASSERT_NE(mod.song, nullptr) << mod.error.message;
  EXPECT_EQ(mod.Cell(0, 0, 0), "C-1 01 C40");
  EXPECT_EQ(mod.Cell(0, 0, 1), "C-2 1F ED3");
  EXPECT_EQ(mod.Cell(0, 0, 2), "B-3 02 037");
  EXPECT_EQ(mod.Cell(0, 0, 3), "C-2 00 000");  // 430: C-2 is the first at or below
  EXPECT_EQ(mod.Cell(0, 1, 0), "C-0 00 F7D");
  EXPECT_EQ(mod.Cell(0, 1, 1), "B-4 00 000");
  EXPECT_EQ(mod.Cell(0, 1, 2), "C-0 00 000");  // beyond the table: its lowest note
  EXPECT_EQ(mod.Cell(0, 1, 3), "--- 11 A0F");
  EXPECT_EQ(mod.Cell(0, 2, 0), "--- 00 000");
  mgm_cell cell{};
  ASSERT_EQ(mgm_get_cell(mod.song, 0, 0, 1, &cell), MGM_OK);
  // C-2 (period 428) is XM's C-4: note 49.
  EXPECT_EQ(cell.note, 49);
  EXPECT_EQ(cell.instrument, 31);
  EXPECT_EQ(cell.effect, 0xE);
  EXPECT_EQ(cell.param, 0xD3);
}

TEST(Mod, SampleLoopsVolumesAndFinetunes) {
  ModModule m = OneNote(4, "M.K.");
  auto sample = [](int words, uint16_t loopStart, uint16_t loopLength, uint8_t volume, uint8_t finetune) {
    ModSample s = ModSquare(words, false);
    s.loopStartWords = loopStart;
    s.loopLengthWords = loopLength;
    s.volume = volume;
    s.finetune = finetune;
    return s;
  };
  struct Case {
    const char* what;
    ModSample sample;
    uint32_t loopType, loopStart, loopLength, volume;
    int32_t finetune;
  } cases[] = {
      {"no loop (length 1)", sample(32, 0, 1, 64, 0), 0, 0, 64, 64, 0},
      {"no loop (length 0)", sample(32, 4, 0, 40, 1), 0, 0, 64, 40, 1},
      {"a loop in words", sample(32, 8, 16, 64, 7), 1, 16, 32, 64, 7},
      {"a loop past the end, cut", sample(32, 20, 24, 64, 8), 1, 40, 24, 64, -8},
      {"a loop start counted in bytes", sample(32, 32, 16, 64, 15), 1, 32, 32, 64, -1},
      {"a volume above 64", sample(32, 0, 1, 90, 0), 0, 0, 64, 64, 0},
  };
  for (int i = 0; i < 6; ++i) m.samples[i] = cases[i].sample;
  Opened mod(BuildMod(m));
  ASSERT_NE(mod.song, nullptr) << mod.error.message;
  for (uint32_t i = 0; i < 6; ++i) {
    const Case& c = cases[i];
    mgm_sample s{};
    ASSERT_EQ(mgm_get_sample(mod.song, i, 0, &s), MGM_OK) << c.what;
    EXPECT_EQ(s.length, 64u) << c.what;
    EXPECT_EQ(s.bits, 8u) << c.what;
    EXPECT_EQ(s.loop_type, c.loopType) << c.what;
    EXPECT_EQ(s.loop_start, c.loopStart) << c.what;
    EXPECT_EQ(s.loop_length, c.loopLength) << c.what;
    EXPECT_EQ(s.volume, c.volume) << c.what;
    EXPECT_EQ(s.finetune, c.finetune) << c.what;
  }
  mgm_instrument empty{};
  ASSERT_EQ(mgm_get_instrument(mod.song, 10, &empty), MGM_OK);
  EXPECT_EQ(empty.samples, 0u);
}

// FLT8 stores an 8-channel pattern as two 4-channel halves; its order table
// counts halves.
TEST(Mod, Flt8HalvesMakeOnePattern) {
  ModModule m = OneNote(4, "FLT8");
  m.orders = {0, 2};
  m.patterns = {ModPattern{{{0, 0, {856, 1, 0, 0}}}}, ModPattern{{{0, 3, {428, 1, 0, 0}}}},
                ModPattern{{{5, 1, {214, 1, 0, 0}}}}, ModPattern{{{6, 2, {113, 1, 0, 0}}}}};
  Opened mod(BuildMod(m));
  ASSERT_NE(mod.song, nullptr) << mod.error.message;
  const mgm_info info = mod.Info();
  EXPECT_EQ(info.channels, 8u);
  EXPECT_EQ(info.patterns, 2u);
  EXPECT_EQ(info.order_table[0], 0);
  EXPECT_EQ(info.order_table[1], 1);
  EXPECT_EQ(mod.Cell(0, 0, 0), "C-1 01 000");
  EXPECT_EQ(mod.Cell(0, 0, 7), "C-2 01 000");
  EXPECT_EQ(mod.Cell(1, 5, 1), "C-3 01 000");
  EXPECT_EQ(mod.Cell(1, 6, 6), "B-3 01 000");
}

// Every cut of a MOD opens from memory as from a file: refused for the
// same reason, or loaded to the same song (its samples cut short read as
// silence) that renders the same bytes.
TEST(Mod, EveryCutLoadsTheSameFromMemoryAndFile) {
  ModModule m = OneNote(4, "M.K.");
  m.samples[0] = ModSquare(40, true);
  m.samples[1] = ModSquare(24, false);
  m.patterns[0].events.push_back({4, 1, {ModPeriod("E-2"), 2, 0x9, 0x01}});
  const std::vector<uint8_t> image = BuildMod(m);
  const std::string path = ::testing::TempDir() + "mod_cut.mod";
  auto render = [](mgm_song* song) {
    std::vector<int16_t> frames(2 * 8192);
    frames.resize(2 * mgm_render_s16(song, frames.data(), 8192));
    return frames;
  };
  int loaded = 0;
  for (size_t cut = 1; cut <= image.size(); cut += cut < 1100 ? 1 : 7) {
    const std::vector<uint8_t> bytes(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(cut));
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, cut, f);
    std::fclose(f);
    mgm_error fromMemory{}, fromFile{};
    mgm_song* a = mgm_open_memory(bytes.data(), bytes.size(), nullptr, &fromMemory);
    mgm_song* b = mgm_open_file(path.c_str(), nullptr, &fromFile);
    ASSERT_EQ(a != nullptr, b != nullptr) << cut;
    EXPECT_EQ(fromMemory.code, fromFile.code) << cut;
    EXPECT_STREQ(fromMemory.message, fromFile.message) << cut;
    if (a != nullptr) {
      ++loaded;
      EXPECT_EQ(render(a), render(b)) << cut;
      // Cut anywhere, it says so; whole, it does not.
      mgm_info info{};
      ASSERT_EQ(mgm_get_info(a, &info), MGM_OK);
      EXPECT_EQ(info.warnings, cut < image.size() ? MGM_WARNING_TRUNCATED : 0u) << cut;
    }
    mgm_close(a);
    mgm_close(b);
  }
  std::remove(path.c_str());
  // From the tag on, a cut file loads.
  EXPECT_GE(loaded, static_cast<int>((image.size() - 1084) / 7));
}

}  // namespace
