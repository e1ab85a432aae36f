#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "gfx/font.h"
#include "platform/headless/headless.h"

namespace {

// The advance of every code 32 ... 127, as the font is designed.
constexpr int kAdvances[96] = {
    8,  5, 8, 10, 9, 15, 11, 5,  7, 7,  8, 10, 5, 7,  5,  9,   // space ... /
    9,  7, 9, 9,  9, 9,  9,  9,  9, 9,  5, 5,  10, 10, 10, 8,  // 0 ... ?
    12, 10, 9, 9, 10, 9, 9,  10, 10, 7, 8, 9,  9, 11, 10, 10,  // @ ... O
    9,  10, 10, 9, 11, 10, 9, 13, 9, 9,  9, 7,  9, 7,  11, 11, // P ... _
    6,  9, 9, 8,  9, 9,  8,  9,  9, 5,  7, 9,  5, 13, 9,  9,   // ` ... o
    9,  9, 8, 8,  8, 9,  9,  11, 9, 9,  8, 9,  5, 9,  10, 9,   // p ... 127
};

std::vector<char> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

struct FontFixture : ::testing::Test {
  Font* font = nullptr;
  void SetUp() override {
    HeadlessReset();
    font = LoadFont();
    ASSERT_NE(font, nullptr);
  }
  void TearDown() override { DestroyFont(font); }
  const Glyph& G(char ch) { return font->glyphs[static_cast<unsigned char>(ch) - 32]; }
};

TEST_F(FontFixture, EveryGlyphHasItsCodeAdvanceAndOffset) {
  for (int i = 0; i < 96; ++i) {
    const Glyph& glyph = font->glyphs[i];
    int code = i + 32;
    EXPECT_EQ(glyph.code, code);
    EXPECT_EQ(glyph.advance, kAdvances[i]) << "code " << code;
    EXPECT_EQ(glyph.leftOffset, code == '1' || code == '|' ? 1 : 0) << "code " << code;
    EXPECT_EQ(glyph.cellWidth, 16);
    EXPECT_EQ(glyph.cellHeight, 16);
  }
}

TEST_F(FontFixture, NamedMetrics) {
  EXPECT_EQ(G(' ').advance, 8);
  EXPECT_EQ(G(' ').leftOffset, 0);
  EXPECT_EQ(G('!').advance, 5);
  EXPECT_EQ(G('%').advance, 15);
  EXPECT_EQ(G('1').leftOffset, 1);
  int widestCapital = 0;
  for (char c = 'A'; c <= 'Z'; ++c) widestCapital = std::max<int>(widestCapital, G(c).advance);
  EXPECT_EQ(widestCapital, 13);
  EXPECT_EQ(G('W').advance, 13);
  int widest = 0;
  for (int i = 0; i < 96; ++i) widest = std::max<int>(widest, font->glyphs[i].advance);
  EXPECT_EQ(widest, 15);
  // The line that fixes the typewriter's timing, measured through the lookup.
  int width = 0;
  for (const char* p = "I got into the m00d!"; *p != 0; ++p) width += FindGlyph(font, *p)->advance;
  EXPECT_EQ(width, 182);
}

TEST_F(FontFixture, AtlasIsBottomUpWithThreePixelValues) {
  ASSERT_NE(font->atlas, nullptr);
  EXPECT_EQ(font->atlas->width, 256);
  EXPECT_EQ(font->atlas->height, 96);
  std::set<uint32_t> values(font->atlas->pixels, font->atlas->pixels + 256 * 96);
  EXPECT_EQ(values, (std::set<uint32_t>{0x00000000u, 0xFF000000u, 0xFFFFFFFFu}));
  // The space is empty; its first word is the cell's bottom-left pixel.
  EXPECT_EQ(font->glyphs[0].pixels[0], 0u);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(font->glyphs[0].pixels[i], 0u);
  // Glyph rows count from the bottom: the underscore is inked low in its
  // cell and the apostrophe high.
  auto inkedRows = [](const Glyph& g) {
    std::set<int> rows;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        if (g.pixels[y * 16 + x] >= 0x01000000u) rows.insert(y);
    return rows;
  };
  EXPECT_LE(*inkedRows(G('_')).rbegin(), 4);
  EXPECT_GT(*inkedRows(G('\'')).begin(), 8);
}

TEST_F(FontFixture, GlyphPixelsAreTheCellsOfTheAtlas) {
  // Code 65 ('A') sits in picture row 2, column 1: rows 48 ... 63 of the
  // flipped atlas.
  const Glyph& a = G('A');
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      ASSERT_EQ(a.pixels[y * 16 + x], font->atlas->pixels[(48 + y) * 256 + 16 + x]) << x << "," << y;
}

TEST_F(FontFixture, LookupGoesThroughToUpper) {
  struct Case {
    char ch;
    int code;  // 0: no glyph
  };
  const Case cases[] = {{'a', 'A'}, {'z', 'Z'}, {'A', 'A'}, {' ', ' '},   {'~', '~'},
                        {'\x7f', 127}, {'{', '{'}, {'\x1f', 0}, {'\0', 0}, {'\x80', 0},
                        {'\xff', 0}};
  for (const Case& c : cases) {
    const Glyph* glyph = FindGlyph(font, c.ch);
    if (c.code == 0) {
      EXPECT_EQ(glyph, nullptr) << int(c.ch);
    } else {
      ASSERT_NE(glyph, nullptr) << int(c.ch);
      EXPECT_EQ(glyph->code, c.code);
    }
  }
  EXPECT_EQ(FindGlyph(nullptr, 'A'), nullptr);
}

TEST(FontLoading, EveryAllocationFailureLeavesNothingBehind) {
  // The font, the atlas record, the glyph array and 96 glyph blocks.
  for (int64_t allowed : {0, 1, 2, 3, 4, 50, 98}) {
    HeadlessReset();
    HeadlessFailPageAllocationsAfter(allowed);
    EXPECT_EQ(LoadFont(), nullptr) << allowed;
  }
  HeadlessReset();
  HeadlessFailPageAllocationsAfter(99);
  Font* font = LoadFont();
  EXPECT_NE(font, nullptr);
  DestroyFont(font);
  HeadlessReset();
}

TEST(FontAsset, EmbeddedImageIsTheAssetFile) {
  std::vector<char> file = ReadBytes("assets/font.png");
  ASSERT_FALSE(file.empty());
  ASSERT_EQ(font_png_size, file.size());
  EXPECT_TRUE(std::equal(file.begin(), file.end(), reinterpret_cast<const char*>(font_png)));
}

TEST(FontAsset, GeneratorRebuildsTheAssetFromItsSource) {
  namespace fs = std::filesystem;
  fs::path out = fs::temp_directory_path() / ("mg-font-" + std::to_string(::getpid()) + ".png");
  std::string command = std::string(MG_FONT_GEN_TOOL) + " assets/font.txt " + out.string();
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::vector<char> regenerated = ReadBytes(out);
  fs::remove(out);
  EXPECT_EQ(regenerated, ReadBytes("assets/font.png"))
      << "assets/font.png is stale: run font-gen assets/font.txt assets/font.png";
}

// A source of 96 empty cells; the cell of `code` gets `rows` (top row
// first, an empty string keeping the row empty).
std::string Source(int code = 0, const std::vector<std::string>& rows = {}) {
  std::string text = "# test font\n";
  for (int c = 32; c < 128; ++c) {
    text += "glyph " + std::to_string(c) + " x\n";
    for (int r = 0; r < 16; ++r) {
      bool given = c == code && r < int(rows.size()) && !rows[r].empty();
      text += given ? rows[r] : std::string(16, '.');
      text += "\n";
    }
  }
  return text;
}

int RunGenerator(const std::string& source, bool& wroteImage) {
  namespace fs = std::filesystem;
  std::string stem = "mg-fontgen-" + std::to_string(::getpid());
  fs::path in = fs::temp_directory_path() / (stem + ".txt");
  fs::path out = fs::temp_directory_path() / (stem + ".png");
  std::ofstream(in) << source;
  fs::remove(out);
  std::string command =
      std::string(MG_FONT_GEN_TOOL) + " " + in.string() + " " + out.string() + " 2>/dev/null";
  int status = std::system(command.c_str());
  wroteImage = fs::exists(out);
  fs::remove(in);
  fs::remove(out);
  return status;
}

TEST(FontGenerator, RejectsSourcesItCannotDrawFaithfully) {
  std::string inked = "..##............";
  struct Case {
    const char* what;
    std::string source;
  };
  std::string reordered = Source();
  reordered.replace(reordered.find("glyph 33"), 8, "glyph 34");
  std::string truncated = Source();
  truncated.resize(truncated.find("glyph 127"));
  const Case cases[] = {
      {"white in the top row", Source(65, {inked})},
      {"white in the bottom row", Source(65, {"", "", "", "", "", "", "", "", "", "", "", "", "",
                                              "", "", inked})},
      {"white in column 0", Source(65, {"", "#..............."})},
      {"white in column 15", Source(65, {"", "...............#"})},
      {"a short row", Source(65, {"", "..##"})},
      {"a foreign character", Source(65, {"", "..#x............"})},
      {"codes out of order", reordered},
      {"a missing glyph", truncated},
  };
  for (const Case& c : cases) {
    bool wrote = false;
    EXPECT_NE(RunGenerator(c.source, wrote), 0) << c.what;
    EXPECT_FALSE(wrote) << c.what;
  }
  bool wrote = false;
  EXPECT_EQ(RunGenerator(Source(65, {"", "..##............"}), wrote), 0);
  EXPECT_TRUE(wrote);
}

}  // namespace
