// The script of the presentation: six scenes, one step per frame.
#pragma once
#include <cstdint>

#include "effects/effects.h"
#include "gfx/draw.h"
#include "gfx/frame.h"

struct Font;
struct TextStrip;

struct Timeline {
  int32_t introActive;
  int32_t rippleActive;
  int32_t cubeActive;
  int32_t starfieldActive;
  int32_t tunnelActive;
  int32_t finaleActive;
  float fade;  // opacity of the black overlay, clamped to 0 ... 255 when used
  int32_t barDelay;
  int32_t introFadeOut;
  int32_t currentLine;
  int32_t typed[7];
  char lines[7][64];
  int32_t firstLineY;
  int32_t raining;
  int32_t rippleFadeOut;
  float focalLength;
  int32_t cubeSink;
  int32_t scrollX;
  int32_t scrollerDone;
  int32_t shutterProgress;
  int32_t curtainRows;
  int32_t torusRise;
  float torusMajor;
  float torusMinor;
  int32_t endShown;
  int32_t endAngle;
  Font* font;
  TextStrip* starfieldStrip;
  TextStrip* greetingsStrip;
  ShootingStars* shootingStars;
  Starfield3D* starfield;
  Fireworks* fireworks;
  RainDrops rain;  // the ripple grid's drops, placed by startup
};

// The band of the starfield scene that is blurred.
constexpr Rect kStarfieldBand{0, 180, 640, 280};

// The texts of the script.
extern const char* const kTypewriterLines[7];
extern const char kStarfieldText[];
extern const char kGreetingsText[];
extern const char kClosingText[];

// Start values of every field but the records (font, strips, effect
// states), which startup creates; for a picture of the screen's size.
void InitTimeline(Timeline* timeline, const Surface& screen);
// Draws one frame into the frame's target.
void RunTimeline(Timeline* timeline, const Frame& frame);
