#include "shell/timeline.h"

#include <algorithm>
#include <cstring>

#include "effects/effects.h"
#include "gfx/draw.h"
#include "gfx/font.h"
#include "gfx/text.h"

const char* const kTypewriterLines[7] = {
    "Kvo - Desert ranger",
    " ",
    "I wasn't planning on creating a new demo, but...",
    "...as I started working on some oldschool vector balls",
    "I got into the m00d!",
    " ",
    "Code and design by Kvo - www.kvo.example.org - built in C++",
};
const char kStarfieldText[] =
    "A modern day starfield with a simple boxblur! Amazing what you can do with so little "
    "effort on modern hardware";
const char kGreetingsText[] =
    "Greetings goes out to GRAVELOCK for making the chiptune and also to anyone who's "
    "watching!";
const char kClosingText[] = "The end";

void InitTimeline(Timeline* t, const Surface& screen) {
  t->introActive = 1;
  t->rippleActive = 0;
  t->cubeActive = 0;
  t->starfieldActive = 0;
  t->tunnelActive = 0;
  t->finaleActive = 0;
  t->fade = 255.0f;
  t->barDelay = 0;
  t->introFadeOut = 0;
  t->currentLine = 0;
  for (int j = 0; j < 7; ++j) {
    t->typed[j] = 0;
    std::memset(t->lines[j], 0, sizeof t->lines[j]);
    std::strncpy(t->lines[j], kTypewriterLines[j], sizeof t->lines[j] - 1);
  }
  t->firstLineY = screen.height - 24;
  t->raining = 0;
  t->rippleFadeOut = 0;
  t->focalLength = 200.0f;
  t->cubeSink = 0;
  t->scrollX = screen.width;
  t->scrollerDone = 0;
  t->shutterProgress = 0;
  t->curtainRows = 0;
  t->torusRise = 600;
  t->torusMajor = 1.0f;
  t->torusMinor = 0.3f;
  t->endShown = 0;
  t->endAngle = 0;
}

namespace {

// Darkens the whole frame by the fade level, then moves the level by s.
void FadeStep(const Frame& frame, Timeline* t, float s, int32_t out) {
  t->fade = std::clamp(t->fade, 0.0f, 255.0f);
  auto a = static_cast<uint32_t>(static_cast<int32_t>(t->fade));
  if (a != 0) {
    FillRectBlend(frame.target, 0, 0, static_cast<uint32_t>(frame.target->width),
                  static_cast<uint32_t>(frame.target->height), a << 24, a << 24, 0, 0);
  }
  t->fade = out ? t->fade + s : t->fade - s;
}

void RunIntro(const Frame& frame, Timeline* t, int32_t f) {
  Surface* screen = frame.target;
  if (t->shootingStars != nullptr) DrawShootingStars(frame, t->shootingStars, t->introFadeOut);
  if (t->barDelay < 60) {
    if (f % 5 == 0) t->barDelay = t->barDelay + 1;
  } else {
    FillRectBlend(screen, 0, static_cast<uint32_t>(screen->height - 101),
                  static_cast<uint32_t>(screen->width), 100, 0x550000AA, 0x550000FF, 1,
                  0xFFFFFFFF);
    if (f % 5 == 0 && t->currentLine < 7) {
      int32_t& typed = t->typed[t->currentLine];
      if (typed < static_cast<int32_t>(std::strlen(t->lines[t->currentLine]))) {
        typed = typed + 1;
      } else {
        t->currentLine = t->currentLine + 1;
      }
    }
    for (int j = 0; j < 7; ++j) {
      if (t->typed[j] <= 0 || t->font == nullptr) continue;
      char text[64] = {};
      std::memcpy(text, t->lines[j], static_cast<size_t>(std::min(t->typed[j], 63)));
      DrawTextLine(screen, t->font, text, t->firstLineY - 12 * j);
    }
    if (t->currentLine >= 7 && f % 340 == 0) t->introFadeOut = 1;
  }
  if (t->introFadeOut && f % 300 == 0) {
    t->rippleActive = 1;
    t->introActive = 0;
  }
  FadeStep(frame, t, 5.0f, t->introFadeOut);
}

void RunRipple(const Frame& frame, Timeline* t, int32_t f) {
  DrawRippleGrid(frame, &t->rain, frame.target->width, 250.0f, frame.target->height, 2.0f,
                 t->raining);
  if (f >= 1500) t->raining = 1;
  if (f >= 2800) {
    t->rippleFadeOut = 1;
    if (t->fade >= 255.0f) {
      t->rippleActive = 0;
      t->cubeActive = 1;
      t->rippleFadeOut = 0;
    }
  }
  FadeStep(frame, t, 10.0f, t->rippleFadeOut);
}

void RunCube(const Frame& frame, Timeline* t, int32_t f) {
  DrawDotCube(frame, frame.target->width, t->focalLength, frame.target->height + t->cubeSink, 3.0f,
              8);
  if (f >= 3200) {
    t->cubeSink = t->cubeSink - 1;
    t->focalLength = t->focalLength + 4.0f;
    if (t->focalLength >= 1500.0f) {
      t->cubeActive = 0;
      t->starfieldActive = 1;
    }
  }
}

void RunStarfield(const Frame& frame, Timeline* t, int32_t f) {
  Surface* screen = frame.target;
  if (t->starfield != nullptr) DrawStarfield3D(frame, t->starfield);
  BoxBlurRect(screen, &kStarfieldBand);
  if (t->starfieldStrip != nullptr) {
    DrawWavyText(screen, t->starfieldStrip, t->scrollX, 225, 16.0f);
    if (f % 2 == 1) {
      t->scrollX = t->scrollX - 2;
      if (t->scrollX < -t->starfieldStrip->width) {
        t->scrollX = screen->width;
        t->scrollerDone = 1;
      }
    }
  } else {
    t->scrollerDone = 1;  // nothing to scroll: close at once
  }
  FillRectBlend(screen, 0, 180, 640, 100, 0x00000000, 0x00000000, 1, 0xFFFFFFFF);
  if (t->scrollerDone) DrawShutters(frame, 2, &t->shutterProgress);
  if (t->shutterProgress >= 236) {
    t->starfieldActive = 0;
    t->tunnelActive = 1;
    t->focalLength = 200.0f;
    t->scrollX = screen->width;
  }
}

void RunTunnel(const Frame& frame, Timeline* t, int32_t f) {
  Surface* screen = frame.target;
  DrawRingTunnel(frame, screen->width, screen->height, 400.0f, 50.0f, 50.0f, 300.0f);
  if (f >= 6100) {
    int32_t rows = std::min(t->curtainRows + 2, screen->height);
    int32_t first = screen->height - rows;
    std::memset(screen->pixels + static_cast<size_t>(first) * screen->width, 0,
                static_cast<size_t>(rows) * screen->width * 4);
    t->curtainRows = rows;
    if (t->curtainRows >= screen->height) {
      t->tunnelActive = 0;
      t->finaleActive = 1;
    }
  }
}

// "The end" on a circle of radius 150, later letters drawn first.
void DrawClosingText(const Frame& frame, const Timeline* t) {
  if (t->font == nullptr) return;
  Surface* screen = frame.target;
  const FrameTables& tables = *frame.tables;
  const int32_t last = static_cast<int32_t>(std::strlen(kClosingText)) - 1;
  const int32_t halfCell = t->font->glyphs[0].cellHeight / 2;
  for (int32_t j = last; j >= 0; --j) {
    const Glyph* glyph = FindGlyph(t->font, kClosingText[j]);
    if (glyph == nullptr) continue;
    int32_t a = (t->endAngle + 5 * (last - j)) % 360;
    int32_t angle = (360 - a) % 360;
    int32_t x = static_cast<int32_t>(150.0f * tables.sinDeg[angle]) - glyph->advance / 2 +
                screen->width / 2;
    int32_t y = static_cast<int32_t>(150.0f * tables.cosDeg[angle]) - halfCell +
                screen->height / 2 + 50;
    DrawGlyph(screen, glyph, x, y, -1.0f);
  }
}

void RunFinale(const Frame& frame, Timeline* t, int32_t f) {
  Surface* screen = frame.target;
  if (t->fireworks != nullptr) DrawFireworks(frame, t->fireworks);
  DrawBallTorus(frame, screen->width, t->focalLength, screen->height - t->torusRise + 100, 3.0f,
                t->torusMajor, t->torusMinor);
  if (t->torusRise > 0) t->torusRise = t->torusRise - 1;
  DrawWaterReflection(frame);
  for (int32_t row = 0; row < screen->height; row += 2) {
    std::memset(screen->pixels + static_cast<size_t>(row) * screen->width, 0,
                static_cast<size_t>(screen->width) * 4);
  }
  if (t->greetingsStrip != nullptr) {
    DrawWavyText(screen, t->greetingsStrip, t->scrollX, 360, 36.0f);
  }
  if (t->endShown) {
    DrawClosingText(frame, t);
    t->endAngle = t->endAngle + 1;
    if (t->torusMajor < 1.2f) t->torusMajor = t->torusMajor + 0.01f;
    if (t->torusMinor < 0.6f) t->torusMinor = t->torusMinor + 0.001f;
  }
  if (f % 2 == 1) {
    t->scrollX = t->scrollX - 1;
    int32_t width = t->greetingsStrip != nullptr ? t->greetingsStrip->width : 0;
    if (t->scrollX < -width) t->endShown = 1;
  }
}

}  // namespace

void RunTimeline(Timeline* t, const Frame& frame) {
  if (!HasTarget(frame) || frame.tables == nullptr) return;
  const auto f = static_cast<int32_t>(frame.frameCount);
  if (t->introActive) RunIntro(frame, t, f);
  if (t->rippleActive) RunRipple(frame, t, f);
  if (t->cubeActive) RunCube(frame, t, f);
  if (t->starfieldActive) RunStarfield(frame, t, f);
  if (t->tunnelActive) RunTunnel(frame, t, f);
  if (t->finaleActive) RunFinale(frame, t, f);
}
