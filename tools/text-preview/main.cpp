// text-preview OUTDIR
//
// Writes OUTDIR/font-atlas.png (the 96 glyphs on a blue ground, in their
// cells) and OUTDIR/text-preview.png (a 640x480 frame: typewriter lines on a
// bar, the starfield scroller waved in its band, the greetings strip flat,
// glyphs blended at several opacities) and OUTDIR/closing-ring.png (the
// closing text set on its circle at two turns of the ring).
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/command_line.h"
#include "gfx/font.h"
#include "gfx/text.h"
#include "platform/headless/headless.h"
#include "shell/screen.h"
#include "tools/common/frame_image.h"
#include "tools/common/output_file.h"

namespace {

void FillRows(Surface* s, int y0, int y1, uint32_t bottom, uint32_t top) {
  for (int y = y0; y < y1; ++y) {
    float t = y1 - y0 > 1 ? float(y - y0) / float(y1 - y0 - 1) : 0.0f;
    uint32_t c = 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
      float a = float((bottom >> shift) & 0xFF);
      float b = float((top >> shift) & 0xFF);
      c |= uint32_t(a + (b - a) * t) << shift;
    }
    for (int x = 0; x < s->width; ++x) s->pixels[y * s->width + x] = c;
  }
}

void FrameRows(Surface* s, int y0, int y1, uint32_t colour) {
  for (int x = 0; x < s->width; ++x) {
    s->pixels[y0 * s->width + x] = colour;
    s->pixels[(y1 - 1) * s->width + x] = colour;
  }
  for (int y = y0; y < y1; ++y) {
    s->pixels[y * s->width] = colour;
    s->pixels[y * s->width + s->width - 1] = colour;
  }
}

bool WriteAtlas(const Font* font, const std::string& path) {
  std::vector<uint32_t> pixels(256 * 96, 0xFF2850A0u);
  Surface atlas{pixels.data(), 256, 96, 4};
  for (int i = 0; i < kFontGlyphCount; ++i) {
    const Glyph& glyph = font->glyphs[i];
    int column = i % 16;
    int row = 5 - i / 16;  // bottom-up: codes 32-47 in the top row
    DrawGlyph(&atlas, &glyph, column * 16 + glyph.leftOffset, row * 16, -1.0f);
  }
  return WriteFramePng(path, pixels.data(), 256, 96);
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Draws the font atlas, typewriter lines, the scroller strips and the closing "
               "text as PNG files: OUTDIR/font-atlas.png, text-preview.png and closing-ring.png.",
               "text-preview"};
  SetUpToolArguments(&app);
  std::string dir;
  app.add_option("OUTDIR", dir, "the folder for the pictures (created when missing)")->required();
  bool quiet = false;
  app.add_flag("-q,--quiet", quiet, "accepted as by every program (this one prints only its errors)");
  if (int code = ParseToolArguments(&app, argc, argv); code >= 0) return code;
  std::string error;
  if (!MakeOutputFolder(dir, &error)) {
    std::fprintf(stderr, "text-preview: %s\n", error.c_str());
    return kExitFailure;
  }
  HeadlessReset();
  Screen* screen = CreateScreen(nullptr);
  Font* font = screen != nullptr ? LoadFont() : nullptr;
  if (font == nullptr) {
    std::fprintf(stderr, "text-preview: cannot load the font\n");
    return 1;
  }

  // The intro's bar (rows 379 ... 478) and its typewriter lines.
  FillRows(screen, 379, 479, 0xFF000038u, 0xFF000055u);
  FrameRows(screen, 379, 479, 0xFFFFFFFFu);
  const char* lines[] = {"Kvo - Desert ranger", " ",
                         "I wasn't planning on creating a new demo, but...",
                         "...as I started working on some oldschool vector balls",
                         "I got into the m00d!", " ", "0123456789 !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~"};
  for (int j = 0; j < 7; ++j) DrawTextLine(screen, font, lines[j], 456 - 12 * j);

  // The starfield band with its waved scroller.
  FillRows(screen, 180, 280, 0xFF101828u, 0xFF283850u);
  TextStrip* starfield = CreateTextStrip(
      "A modern day starfield with a simple boxblur! Amazing what you can do with so little "
      "effort on modern hardware",
      font, screen->width);
  DrawWavyText(screen, starfield, 20, 225, 16.0f);
  FrameRows(screen, 180, 280, 0xFFFFFFFFu);

  // The greetings strip, flat, and a sample of the blended glyphs.
  TextStrip* greetings = CreateTextStrip(
      "Greetings goes out to GRAVELOCK for making the chiptune and also to anyone who's watching!",
      font, screen->width);
  DrawWavyText(screen, greetings, 4, 140, 0.0f);
  FillRows(screen, 20, 110, 0xFF602010u, 0xFF103060u);
  const float alphas[] = {0.25f, 0.5f, 0.75f, -1.0f};
  const char* word = "The end";
  for (int a = 0; a < 4; ++a) {
    int x = 20 + a * 155;
    for (const char* p = word; *p != 0; ++p) {
      const Glyph* glyph = FindGlyph(font, *p);
      DrawGlyph(screen, glyph, x, 50, alphas[a]);
      x += glyph->advance;
    }
  }

  errno = 0;
  bool ok = WriteFramePng(dir + "/text-preview.png", screen->pixels, screen->width,
                          screen->height) &&
            WriteAtlas(font, dir + "/font-atlas.png");

  // "The end" on a circle of radius 150 about (320, 290), letters five
  // degrees apart, drawn last letter first, at ring turns 0 and 200.
  std::fill(screen->pixels, screen->pixels + screen->width * screen->height, 0xFF000000u);
  for (int turn : {0, 200}) {
    for (int j = 6; j >= 0; --j) {
      const Glyph* glyph = FindGlyph(font, word[j]);
      int a = (turn + 5 * (6 - j)) % 360;
      int t = (360 - a) % 360;
      int x = int(150 * screen->tables.sinDeg[t]) - glyph->advance / 2 + screen->width / 2;
      int y = int(150 * screen->tables.cosDeg[t]) - 8 + screen->height / 2 + 50;
      DrawGlyph(screen, glyph, x, y, -1.0f);
    }
  }
  ok = ok && WriteFramePng(dir + "/closing-ring.png", screen->pixels, screen->width,
                           screen->height);
  DestroyTextStrip(starfield);
  DestroyTextStrip(greetings);
  DestroyFont(font);
  DestroyScreen(screen);
  if (!ok) {
    std::fprintf(stderr, "text-preview: cannot write into %s: %s\n", dir.c_str(),
                 errno ? std::strerror(errno) : "write error");
    return kExitFailure;
  }
  return 0;
}
