#include "shell/startup.h"

#include "effects/effects.h"
#include "gfx/font.h"
#include "gfx/text.h"
#include "music/player.h"
#include "platform/memory.h"
#include "shell/embedded_music.h"
#include "shell/frame_loop.h"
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
  FillRotationTables(gScreen);
  for (RainDrop& drop : rainDrops) PlaceRainDrop(&drop);
  t->font = LoadFont();
  t->greetingsStrip = CreateTextStrip(kGreetingsText, t->font);
  t->starfieldStrip = CreateTextStrip(kStarfieldText, t->font);
  InitTimeline(t);
  return RunFrameLoop(t);
}

const Timeline* PresentationTimeline() { return &gTimeline; }
