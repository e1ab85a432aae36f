// font-gen SOURCE.txt OUTPUT.png
//
// Turns the hand-drawn glyph shapes of the font source into the atlas the
// presentation embeds: 16 x 6 cells of 16 x 16 pixels for the codes 32 to
// 127 (top row of the picture 32-47), every white shape given a one-pixel
// black outline on transparency. Only three pixel values occur: transparent
// (0,0,0,0), opaque black and opaque white.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "base/command_line.h"
#include "small_png.h"
#include "tools/common/program_end.h"

namespace {

constexpr int kCell = 16;
constexpr int kColumns = 16;
constexpr int kRows = 6;
constexpr int kFirstCode = 32;
constexpr int kGlyphCount = kColumns * kRows;
constexpr int kWidth = kColumns * kCell;
constexpr int kHeight = kRows * kCell;

struct Shape {
  bool defined;
  bool white[kCell][kCell];  // [row from the top][column]
};

bool Fail(const std::string& path, int line, const std::string& message) {
  std::fprintf(stderr, "font-gen: %s:%d: %s\n", path.c_str(), line, message.c_str());
  return false;
}

// Reads "glyph CODE NAME" headers, each followed by 16 rows of 16 '#' or
// '.'; blank lines and lines starting with '#' outside a grid are ignored.
bool ReadShapes(const std::string& path, std::vector<Shape>& shapes) {
  // "-" is standard input, as for every tool.
  errno = 0;
  std::ifstream file;
  if (path != "-") file.open(path);
  std::istream& in = path == "-" ? std::cin : file;
  if (!in) {
    std::fprintf(stderr, "font-gen: %s: %s\n", path.c_str(), std::strerror(errno != 0 ? errno : EIO));
    return false;
  }
  shapes.assign(kGlyphCount, Shape{});
  std::string text;
  int line = 0;
  int expected = kFirstCode;
  while (std::getline(in, text)) {
    ++line;
    if (text.empty() || text[0] == '#') continue;
    int code = -1;
    if (std::sscanf(text.c_str(), "glyph %d", &code) != 1) {
      return Fail(path, line, "expected \"glyph CODE NAME\"");
    }
    if (code != expected) {
      return Fail(path, line, "glyph " + std::to_string(expected) + " expected here");
    }
    Shape& shape = shapes[code - kFirstCode];
    shape.defined = true;
    for (int row = 0; row < kCell; ++row) {
      if (!std::getline(in, text)) return Fail(path, line, "the grid has fewer than 16 rows");
      ++line;
      if (text.size() != kCell) return Fail(path, line, "a grid row has 16 characters");
      for (int column = 0; column < kCell; ++column) {
        char c = text[column];
        if (c != '#' && c != '.') return Fail(path, line, "grid rows hold only '#' and '.'");
        bool white = c == '#';
        // The outline needs a free pixel on every side inside the cell.
        if (white && (row == 0 || row == kCell - 1 || column == 0 || column == kCell - 1)) {
          return Fail(path, line, "white touches the cell's border; the outline has no room");
        }
        shape.white[row][column] = white;
      }
    }
    ++expected;
  }
  if (expected != kFirstCode + kGlyphCount) {
    return Fail(path, line, "glyph " + std::to_string(expected) + " is missing");
  }
  return true;
}

// The atlas, top row first, as RGBA bytes.
std::vector<uint8_t> DrawAtlas(const std::vector<Shape>& shapes) {
  std::vector<uint8_t> rgba(size_t(kWidth) * kHeight * 4, 0);
  for (int g = 0; g < kGlyphCount; ++g) {
    const Shape& shape = shapes[g];
    int left = (g % kColumns) * kCell;
    int top = (g / kColumns) * kCell;
    for (int row = 0; row < kCell; ++row) {
      for (int column = 0; column < kCell; ++column) {
        uint8_t* p = &rgba[(size_t(top + row) * kWidth + left + column) * 4];
        if (shape.white[row][column]) {
          p[0] = p[1] = p[2] = p[3] = 255;
          continue;
        }
        // Black wherever a white pixel is among the eight neighbours.
        bool touches = false;
        for (int dy = -1; dy <= 1 && !touches; ++dy) {
          for (int dx = -1; dx <= 1 && !touches; ++dx) {
            int r = row + dy;
            int c = column + dx;
            touches = r >= 0 && r < kCell && c >= 0 && c < kCell && shape.white[r][c];
          }
        }
        if (touches) p[3] = 255;
      }
    }
  }
  return rgba;
}

}  // namespace

namespace {

int FontGenMain(int argc, char** argv) {
  CLI::App app{"Draws the font atlas the presentation embeds from its hand-drawn glyph shapes "
               "(white shapes; the one-pixel black outline is derived), e.g. font-gen "
               "assets/font.txt assets/font.png.",
               "font-gen"};
  SetUpToolArguments(&app);
  std::string source, output;
  app.add_option("SOURCE", source, "the glyph shapes, e.g. assets/font.txt; \"-\" reads them from standard input")->required();
  app.add_option("OUTPUT", output, "the atlas PNG to write, e.g. assets/font.png")->required();
  bool quiet = false;
  app.add_flag("-q,--quiet", quiet, "accepted as by every program (this one prints only its errors)");
  if (int code = ParseToolArguments(&app, argc, argv); code >= 0) return code;
  std::vector<Shape> shapes;
  if (!ReadShapes(source, shapes)) return kExitFailure;
  std::vector<uint8_t> rgba = DrawAtlas(shapes);
  errno = 0;
  if (!WriteSmallPng(output, rgba.data(), kWidth, kHeight)) {
    std::fprintf(stderr, "font-gen: %s: %s\n", output.c_str(),
                 errno ? std::strerror(errno) : "write error");
    return kExitFailure;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return RunProgram("font-gen", FontGenMain, argc, argv); }
