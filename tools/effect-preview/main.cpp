// effect-preview: draws one effect alone, frame after frame on the headless
// Screen with the frame loop's clocks, and writes chosen frames as PNG.
//
//   effect-preview EFFECT --seed N --frames 0,100,200-210 --out DIR
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/command_line.h"
#include "base/frame_selection.h"
#include "effects/effects.h"
#include "platform/headless/headless.h"
#include "platform/random.h"
#include "shell/frame_loop.h"
#include "shell/screen.h"
#include "tools/common/frame_image.h"
#include "tools/common/output_file.h"

namespace {

// The effects' states, created on demand by each entry's Create for a
// picture of width x height.
struct PreviewState {
  int32_t width;
  int32_t height;
  ShootingStars* shootingStars;
  Starfield3D* starfield;
  Fireworks* fireworks;
  RainDrops rain;
  int32_t shutterProgress;
  int32_t torusRise;  // rows still to rise, as in the final scene
};

bool CreateNothing(PreviewState*) { return true; }

bool CreateStars(PreviewState* s) {
  s->shootingStars = CreateShootingStars(s->width, s->height);
  return s->shootingStars != nullptr;
}

bool CreateStarfield(PreviewState* s) {
  s->starfield = CreateStarfield3D(s->width, s->height);
  return s->starfield != nullptr;
}

bool PlaceDrops(PreviewState* s) {
  for (RainDrop& drop : s->rain.drops) PlaceRainDrop(&drop);
  return true;
}

void DrawStars(const Frame& f, PreviewState* s) { DrawShootingStars(f, s->shootingStars, 0); }
void DrawStarsRetiring(const Frame& f, PreviewState* s) {
  DrawShootingStars(f, s->shootingStars, 1);
}
void DrawGrid(const Frame& f, PreviewState* s) {
  DrawRippleGrid(f, &s->rain, s->width, 250.0f, s->height, 2.0f, 0);
}
void DrawRain(const Frame& f, PreviewState* s) {
  DrawRippleGrid(f, &s->rain, s->width, 250.0f, s->height, 2.0f, 1);
}
void DrawCube(const Frame& f, PreviewState* s) {
  DrawDotCube(f, s->width, 200.0f, s->height, 3.0f, 8);
}
void DrawStarfield(const Frame& f, PreviewState* s) { DrawStarfield3D(f, s->starfield); }
void DrawStarfieldBand(const Frame& f, PreviewState* s) {
  DrawStarfield(f, s);
  const Rect band{0, 180, 640, 280};
  BoxBlurRect(f.target, &band);
}

bool CreateFireworksState(PreviewState* s) {
  s->fireworks = CreateFireworks(s->width, s->height);
  return s->fireworks != nullptr;
}
bool StartTorusRise(PreviewState* s) {
  s->torusRise = 600;
  return true;
}
bool CreateFinale(PreviewState* s) { return CreateFireworksState(s) && StartTorusRise(s); }

void DrawStarfieldShutters(const Frame& f, PreviewState* s) {
  DrawStarfield(f, s);
  if (s->shutterProgress < 236) {
    DrawShutters(f, 2, &s->shutterProgress);
  } else {
    int32_t closed = 234;  // the scene's last picture, held
    DrawShutters(f, 2, &closed);
  }
}
void DrawTunnel(const Frame& f, PreviewState* s) {
  DrawRingTunnel(f, s->width, s->height, 400.0f, 50.0f, 50.0f, 300.0f);
}
void DrawRisingTorus(const Frame& f, PreviewState* s) {
  DrawBallTorus(f, s->width, 200.0f, s->height - s->torusRise + 100, 3.0f, 1.0f, 0.3f);
  if (s->torusRise > 0) --s->torusRise;
}
void DrawTorusInWater(const Frame& f, PreviewState* s) {
  DrawBallTorus(f, s->width, 200.0f, s->height + 100, 3.0f, 1.0f, 0.3f);
  DrawWaterReflection(f);
}
void DrawFireworksState(const Frame& f, PreviewState* s) { DrawFireworks(f, s->fireworks); }
// Fireworks, the rising torus, the water and the scan lines.
void DrawFinale(const Frame& f, PreviewState* s) {
  DrawFireworks(f, s->fireworks);
  DrawRisingTorus(f, s);
  DrawWaterReflection(f);
  for (int32_t y = 0; y < f.target->height; y += 2) {
    std::memset(f.target->pixels + static_cast<size_t>(y) * f.target->width, 0,
                static_cast<size_t>(f.target->width) * 4);
  }
}

struct PreviewEffect {
  const char* name;
  bool (*create)(PreviewState*);
  void (*draw)(const Frame&, PreviewState*);
  const char* about;
};

// One line per effect.
const PreviewEffect kEffects[] = {
    {"shooting-stars", CreateStars, DrawStars, "falling stars with bursts"},
    {"shooting-stars-retiring", CreateStars, DrawStarsRetiring, "stars retired at the edges"},
    {"ripple-grid", PlaceDrops, DrawGrid, "the grid without rain"},
    {"ripple-rain", PlaceDrops, DrawRain, "the grid with rain dents"},
    {"dot-cube", CreateNothing, DrawCube, "the tumbling dotted cube"},
    {"starfield", CreateStarfield, DrawStarfield, "the flying starfield"},
    {"starfield-band", CreateStarfield, DrawStarfieldBand, "starfield with the blurred band"},
    {"shutters", CreateStarfield, DrawStarfieldShutters, "shutters closing over the starfield"},
    {"ring-tunnel", CreateNothing, DrawTunnel, "the winding tunnel of ball rings"},
    {"fireworks", CreateFireworksState, DrawFireworksState, "rockets, bursts and trails"},
    {"ball-torus", StartTorusRise, DrawRisingTorus, "the ball torus rising into place"},
    {"water-reflection", CreateNothing, DrawTorusInWater, "the risen torus mirrored in the water"},
    {"finale", CreateFinale, DrawFinale, "fireworks, rising torus, water, scan lines"},
};

void DestroyStates(PreviewState* s) {
  DestroyShootingStars(s->shootingStars);
  DestroyStarfield3D(s->starfield);
  DestroyFireworks(s->fireworks);
}

}  // namespace

int main(int argc, char** argv) {
  std::string effects = "EFFECT, one of:";
  std::vector<std::string> names;
  for (const PreviewEffect& e : kEffects) {
    effects += std::string("\n  ") + e.name + std::string(26 - std::strlen(e.name), ' ') + e.about;
    names.emplace_back(e.name);
  }
  CLI::App app{"Draws one effect alone, frame after frame as in the show, and writes chosen "
               "frames as PNG files DIR/EFFECT-NNNNNN.png.",
               "effect-preview"};
  SetUpToolArguments(&app);
  app.footer(effects + "\n\n" + app.get_footer());
  std::string name, frameList, outDir;
  uint32_t seed = 0;
  app.add_option("EFFECT", name, "the effect to draw (listed below)")
      ->required()
      ->check(CLI::IsMember(names));
  app.add_option("--seed", seed, "the random seed, 0 ... 4294967295")
      ->required()
      ->type_name("N")
      ->check(WholeNumberIn(0, 0xFFFFFFFFll));
  app.add_option("--frames", frameList, "frame numbers and ranges, e.g. 0,100,200-210")
      ->required()
      ->type_name("LIST");
  app.add_option("--out", outDir, "the folder for the pictures (created when missing)")
      ->required()
      ->type_name("DIR");
  bool quiet = false;
  app.add_flag("-q,--quiet", quiet, "accepted as by every program (this one prints only its errors)");
  if (int code = ParseToolArguments(&app, argc, argv); code >= 0) return code;
  const PreviewEffect* effect = nullptr;
  for (const PreviewEffect& e : kEffects) {
    if (name == e.name) effect = &e;
  }
  std::vector<FrameRange> frames;
  std::string error;
  if (!ParseFrameSelection(frameList, &frames, &error)) return UsageError(app, "--frames: " + error);
  if (!MakeOutputFolder(outDir, &error)) {
    std::fprintf(stderr, "effect-preview: %s\n", error.c_str());
    return kExitFailure;
  }

  HeadlessReset();
  SeedRandom(seed);
  Screen* screen = CreateScreen(nullptr);
  if (screen == nullptr) {
    std::fprintf(stderr, "effect-preview: no memory for the screen\n");
    return 1;
  }
  FillRotationTables(&screen->tables);
  PreviewState state{};
  state.width = screen->width;
  state.height = screen->height;
  int exitCode = 0;
  if (!effect->create(&state)) {
    std::fprintf(stderr, "effect-preview: cannot create \"%s\"\n", effect->name);
    exitCode = 1;
  }
  const uint64_t last = LastSelectedFrame(frames);
  const size_t frameBytes =
      static_cast<size_t>(screen->width) * static_cast<size_t>(screen->height) * 4;
  for (uint64_t frame = 0; exitCode == 0 && frame <= last; ++frame) {
    std::memset(screen->pixels, 0, frameBytes);
    effect->draw(ScreenFrame(screen), &state);
    if (FrameSelected(frames, frame)) {
      char name[48];
      std::snprintf(name, sizeof name, "/%s-%06" PRIu64 ".png", effect->name, frame);
      std::string path = outDir + name;
      errno = 0;
      if (!WriteFramePng(path, screen->pixels, screen->width, screen->height)) {
        std::fprintf(stderr, "effect-preview: cannot write \"%s\": %s\n", path.c_str(),
                     errno ? std::strerror(errno) : "write error");
        exitCode = 1;
      }
    }
    AdvanceFrameClocks(screen, screen->targetFrameMs);
  }
  DestroyStates(&state);
  DestroyScreen(screen);
  return exitCode;
}
