#include "shell/startup.h"

#include "effects/effects.h"
#include "gfx/draw.h"
#include "gfx/font.h"
#include "gfx/text.h"
#include "music/player.h"
#include "platform/memory.h"
#include "shell/embedded_music.h"
#include "shell/frame_loop.h"
#include "shell/page_touch.h"
#include "shell/screen.h"
#include "shell/timeline.h"
#include "shell/window.h"

namespace {

// Kept for the life of the process, as the presentation never frees them.
Timeline gTimeline;
uint8_t* gMusicBuffer = nullptr;

// Decompresses the embedded module and starts it looping from memory; the
// presentation runs silently when there is no buffer or the block is bad.
void StartEmbeddedMusic() {
  uint32_t size = EmbeddedMusicSize();
  if (size == 0) return;
  gMusicBuffer = static_cast<uint8_t*>(AllocatePages(size));
  if (gMusicBuffer == nullptr) return;
  if (!DecodeEmbeddedMusic(gMusicBuffer)) return;
  StartMusic(gMusicBuffer, size, MUSIC_FROM_MEMORY);
}

size_t SurfaceBytes(const Surface& surface) {
  if (surface.pixels == nullptr || surface.width <= 0 || surface.height <= 0) return 0;
  return static_cast<size_t>(surface.width) * static_cast<size_t>(surface.height) * 4;
}

// Everything the frames draw into or read is made resident now: the tables
// filled, the blur's buffer reserved, every layer's pages touched. The
// frames then take no page faults.
void PrepareFrameMemory(const Timeline* t) {
  PrepareDrawing();
  ReserveBlurBuffer(&kStarfieldBand);
  TouchPages(gScreen->pixels, SurfaceBytes(*gScreen));
  if (t->starfield != nullptr) {
    TouchPages(t->starfield->layer.pixels, SurfaceBytes(t->starfield->layer));
  }
  if (t->fireworks != nullptr) {
    TouchPages(t->fireworks->layer.pixels, SurfaceBytes(t->fireworks->layer));
  }
  if (t->shootingStars != nullptr) {
    TouchPages(t->shootingStars->layer.pixels, SurfaceBytes(t->shootingStars->layer));
  }
}

// A second run in one process (tests, tools) first drops the last run's
// records.
void ReleaseRecords(Timeline* t) {
  DestroyStarfield3D(t->starfield);
  DestroyFireworks(t->fireworks);
  DestroyShootingStars(t->shootingStars);
  DestroyTextStrip(t->greetingsStrip);
  DestroyTextStrip(t->starfieldStrip);
  DestroyFont(t->font);
  *t = Timeline{};
  // The player keeps its own copy of the song: the image is free to go.
  ReleasePages(gMusicBuffer);
  gMusicBuffer = nullptr;
}

}  // namespace

int RunPresentation() {
  Timeline* t = &gTimeline;
  ReleaseRecords(t);
  tickElapsed = 0;
  if (!SetUpWindow()) return 0;
  StartEmbeddedMusic();
  t->starfield = CreateStarfield3D(gScreen->width, gScreen->height);
  t->fade = 255.0f;
  t->fireworks = CreateFireworks(gScreen->width, gScreen->height);
  t->shootingStars = CreateShootingStars(gScreen->width, gScreen->height);
  t->focalLength = 200.0f;
  t->torusRise = 600;
  t->endAngle = 0;
  FillRotationTables(&gScreen->tables);
  for (RainDrop& drop : t->rain.drops) PlaceRainDrop(&drop);
  t->font = LoadFont();
  t->greetingsStrip = CreateTextStrip(kGreetingsText, t->font, gScreen->width);
  t->starfieldStrip = CreateTextStrip(kStarfieldText, t->font, gScreen->width);
  InitTimeline(t, *gScreen);
  PrepareFrameMemory(t);
  return RunFrameLoop(t);
}

const Timeline* PresentationTimeline() { return &gTimeline; }
