// The script run whole on the headless backend with a fixed seed: every
// scene change on its frame, the counters around each hand-over, and golden
// hashes of frames inside every scene.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "base/frame_hash.h"
#include "gfx/font.h"
#include "gfx/text.h"
#include "platform/headless/headless.h"
#include "platform/headless/headless_audio.h"
#include "platform/window.h"
#include "shell/screen.h"
#include "shell/startup.h"
#include "shell/timeline.h"
#include "tests/support/screen_fixture.h"

namespace {

constexpr uint32_t kSeed = 42;
constexpr int kLastFrame = 9700;

// The timeline's state after each frame's step, and a few pixels.
struct FrameRecord {
  Timeline state;
  uint32_t barBorderPixel;  // (320, 478): the bar's top border row
  bool black;
};

struct ScriptRun {
  std::vector<FrameRecord> frames;
  std::map<int, uint64_t> hashes;
};

const int kGoldenFrames[] = {0,    51,   296,  390,  700,  1400, 1600, 2826, 3000,
                             3300, 3600, 5000, 5419, 5500, 5600, 6200, 6339, 7000, 9660};

void Record(const uint32_t* pixels, int width, int height, void* user) {
  auto* run = static_cast<ScriptRun*>(user);
  int frame = static_cast<int>(run->frames.size());
  FrameRecord r{};
  r.state = *PresentationTimeline();
  r.barBorderPixel = pixels[478 * width + 320];
  r.black = true;
  for (int i = 0; i < width * height && r.black; ++i) r.black = pixels[i] == 0;
  run->frames.push_back(r);
  for (int g : kGoldenFrames) {
    if (g == frame) run->hashes[frame] = HashFrame(pixels, width, height);
  }
  if (frame == kLastFrame) HeadlessPostMessage(MSG_CLOSE, 0, 0);
}

const ScriptRun& WholeScript() {
  static ScriptRun run = [] {
    ScriptRun r;
    r.frames.reserve(kLastFrame + 2);
    HeadlessReset();
    HeadlessResetAudio();
    HeadlessSetAudioAvailable(false);
    HeadlessSetCalendarSeconds(kSeed);
    HeadlessSetFrameSink(Record, &r);
    RunPresentation();
    HeadlessSetFrameSink(nullptr, nullptr);
    return r;
  }();
  return run;
}

const Timeline& After(int frame) { return WholeScript().frames.at(frame).state; }

// The first frame after whose step `test` holds.
template <typename Test>
int FirstFrame(Test test) {
  const ScriptRun& run = WholeScript();
  for (size_t f = 0; f < run.frames.size(); ++f) {
    if (test(run.frames[f].state)) return static_cast<int>(f);
  }
  return -1;
}


void CheckIntroFadesInAndTypes() {
  const ScriptRun& run = WholeScript();
  EXPECT_TRUE(run.frames[0].black);
  // Frame n darkens by 255 - 5n: frame 51 is the first without overlay.
  EXPECT_EQ(After(49).fade, 5.0f);
  EXPECT_EQ(After(50).fade, 0.0f);
  EXPECT_EQ(FirstFrame([](const Timeline& t) { return t.barDelay == 60; }), 295);
  EXPECT_NE(run.frames[295].barBorderPixel, 0xFFFFFFFFu);
  EXPECT_EQ(run.frames[296].barBorderPixel, 0xFFFFFFFFu);
  EXPECT_EQ(FirstFrame([](const Timeline& t) { return t.typed[0] > 0; }), 300);
  EXPECT_EQ(FirstFrame([](const Timeline& t) { return t.typed[0] == 19; }), 390);
  EXPECT_EQ(FirstFrame([](const Timeline& t) { return t.currentLine == 2; }), 405);
  EXPECT_EQ(FirstFrame([](const Timeline& t) { return t.typed[2] > 0; }), 410);
  // The space lines take two fifth-frames each.
  EXPECT_EQ(FirstFrame([](const Timeline& t) { return t.currentLine == 1; }), 395);
  EXPECT_EQ(FirstFrame([](const Timeline& t) { return t.typed[1] == 1; }), 400);
  EXPECT_EQ(FirstFrame([](const Timeline& t) { return t.currentLine == 7; }), 1340);
  EXPECT_EQ(After(1340).typed[6], 59);
  EXPECT_EQ(FirstFrame([](const Timeline& t) { return t.introFadeOut != 0; }), 1360);
  EXPECT_TRUE(run.frames[1411].black);
}

void CheckSceneChangesOnTheirFrames() {
  struct Change {
    const char* scene;
    int32_t Timeline::*flag;
    int32_t Timeline::*previous;
    int frame;
  } changes[] = {
      {"ripple grid", &Timeline::rippleActive, &Timeline::introActive, 1500},
      {"dotted cube", &Timeline::cubeActive, &Timeline::rippleActive, 2826},
      {"starfield", &Timeline::starfieldActive, &Timeline::cubeActive, 3524},
      {"tunnel", &Timeline::tunnelActive, &Timeline::starfieldActive, 5536},
      {"finale", &Timeline::finaleActive, &Timeline::tunnelActive, 6339},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.scene);
    EXPECT_EQ(After(c.frame - 1).*(c.flag), 0);
    EXPECT_EQ(After(c.frame - 1).*(c.previous), 1);
    EXPECT_EQ(After(c.frame).*(c.flag), 1);
    EXPECT_EQ(After(c.frame).*(c.previous), 0);
  }
  // Exactly one scene outside the hand-over frames.
  for (int f = 0; f <= kLastFrame; ++f) {
    const Timeline& t = After(f);
    int active = t.introActive + t.rippleActive + t.cubeActive + t.starfieldActive +
                 t.tunnelActive + t.finaleActive;
    ASSERT_EQ(active, 1) << "frame " << f;
  }
}

void CheckRainAndTheRippleFades() {
  EXPECT_EQ(After(1500).raining, 1);
  // Fades in over 26 frames, out from 2800, handed over fully black.
  EXPECT_EQ(After(1524).fade, 5.0f);
  EXPECT_LE(After(1525).fade, 0.0f);
  EXPECT_EQ(FirstFrame([](const Timeline& t) { return t.rippleFadeOut != 0; }), 2800);
  EXPECT_EQ(After(2826).fade, 245.0f);  // 255 applied on 2826, then no more fades
  EXPECT_EQ(After(kLastFrame).fade, 245.0f);
}

void CheckCubeSinksAndTheStarfieldScrollerLeaves() {
  EXPECT_EQ(After(3199).cubeSink, 0);
  EXPECT_EQ(After(3199).focalLength, 200.0f);
  EXPECT_EQ(After(3524).cubeSink, -325);
  EXPECT_EQ(After(3524).focalLength, 1500.0f);
  // Two columns on every odd frame.
  EXPECT_EQ(After(3525).scrollX, 638);
  EXPECT_EQ(After(3526).scrollX, 638);
  EXPECT_EQ(FirstFrame([](const Timeline& t) { return t.scrollerDone != 0; }), 5419);
  EXPECT_EQ(After(5419).shutterProgress, 2);
  EXPECT_EQ(After(5535).shutterProgress, 234);
  EXPECT_EQ(After(5536).shutterProgress, 236);
  EXPECT_EQ(After(5536).focalLength, 200.0f);
  EXPECT_EQ(After(5536).scrollX, 640);
}

void CheckTunnelCurtainAndFinale() {
  EXPECT_EQ(After(6099).curtainRows, 0);
  EXPECT_EQ(After(6100).curtainRows, 2);
  EXPECT_EQ(After(6339).curtainRows, 480);
  EXPECT_EQ(After(6339).torusRise, 599);
  EXPECT_EQ(After(6937).torusRise, 1);
  EXPECT_EQ(After(6938).torusRise, 0);
  EXPECT_EQ(After(kLastFrame).torusRise, 0);
  // The greetings strip (1020 columns) leaves at 9659; the closing text is
  // drawn from 9660 on.
  EXPECT_EQ(FirstFrame([](const Timeline& t) { return t.endShown != 0; }), 9659);
  EXPECT_EQ(After(9659).endAngle, 0);
  EXPECT_EQ(After(9660).endAngle, 1);
  EXPECT_EQ(After(kLastFrame).endAngle, kLastFrame - 9659);
  // One column on every odd frame.
  EXPECT_EQ(After(6338).scrollX, 640);
  EXPECT_EQ(After(6339).scrollX, 639);
  EXPECT_EQ(After(6340).scrollX, 639);
  EXPECT_EQ(After(6341).scrollX, 638);
}

// Hashes of frames of this seed, recorded after each frame was looked at.
void CheckGoldenFrames() {
  const std::map<int, uint64_t> golden = {
#include "tests/shell/golden_frames.inc"
  };
  const ScriptRun& run = WholeScript();
  for (int f : kGoldenFrames) {
    ASSERT_TRUE(run.hashes.count(f)) << f;
    auto it = golden.find(f);
    if (it == golden.end()) {
      ADD_FAILURE() << "no golden hash for frame " << f << ": {" << f << ", 0x" << std::hex
                    << run.hashes.at(f) << "ull},";
      continue;
    }
    EXPECT_EQ(run.hashes.at(f), it->second) << "frame " << f << ": {" << f << ", 0x"
                                            << std::hex << run.hashes.at(f) << "ull},";
  }
}

// One run serves every check (gtest_discover_tests runs each test in a
// process of its own, and the run takes seconds).
TEST(Script, WholePresentation) {
  ASSERT_GE(WholeScript().frames.size(), size_t{kLastFrame + 1});
  {
    SCOPED_TRACE("IntroFadesInAndTypes");
    CheckIntroFadesInAndTypes();
  }
  {
    SCOPED_TRACE("SceneChangesOnTheirFrames");
    CheckSceneChangesOnTheirFrames();
  }
  {
    SCOPED_TRACE("RainAndTheRippleFades");
    CheckRainAndTheRippleFades();
  }
  {
    SCOPED_TRACE("CubeSinksAndTheStarfieldScrollerLeaves");
    CheckCubeSinksAndTheStarfieldScrollerLeaves();
  }
  {
    SCOPED_TRACE("TunnelCurtainAndFinale");
    CheckTunnelCurtainAndFinale();
  }
  {
    SCOPED_TRACE("GoldenFrames");
    CheckGoldenFrames();
  }
}

// Frame 296 of a run, and whether the music was playing during it.
struct ShortRun {
  uint64_t hash = 0;
  bool musicPlaying = false;
  int frames = 0;
};

void RecordShortRun(const uint32_t* pixels, int width, int height, void* user) {
  auto* run = static_cast<ShortRun*>(user);
  if (run->frames == 0) run->musicPlaying = HeadlessAudioPlaying();
  if (run->frames == 296) {
    run->hash = HashFrame(pixels, width, height);
    HeadlessPostMessage(MSG_CLOSE, 0, 0);
  }
  ++run->frames;
}

ShortRun RunTo296(int64_t failingPageAllocation) {
  ShortRun run;
  HeadlessReset();
  HeadlessResetAudio();
  HeadlessSetCalendarSeconds(kSeed);
  HeadlessFailOnePageAllocation(failingPageAllocation);
  HeadlessSetFrameSink(RecordShortRun, &run);
  EXPECT_EQ(RunPresentation(), 0);
  HeadlessSetFrameSink(nullptr, nullptr);
  return run;
}

TEST(Startup, WithoutTheMusicBufferThePictureRunsUnchangedAndSilently) {
  // Page allocations: the Screen record, its pixels, then the music buffer.
  ShortRun withMusic = RunTo296(-1);
  ShortRun silent = RunTo296(2);
  EXPECT_TRUE(withMusic.musicPlaying);
  EXPECT_FALSE(silent.musicPlaying);
  EXPECT_EQ(withMusic.hash, 0xfa757a79e01e4db4ull);  // the golden frame 296
  EXPECT_EQ(silent.hash, withMusic.hash);
}

// The finale alone from a made-up state: the torus grows while the closing
// text is shown and then stops; the closing text's top letter sits at
// (320 - advance / 2, 432).
struct FinaleFixture : ScreenFixture {
  Timeline t{};
  void SetUp() override {
    ScreenFixture::SetUp();
    InitTimeline(&t, screen);
    t.introActive = 0;
    t.finaleActive = 1;
    t.endShown = 1;
    t.font = LoadFont();
    ASSERT_NE(t.font, nullptr);
  }
  void TearDown() override { DestroyFont(t.font); }
};

TEST_F(FinaleFixture, TorusStopsGrowing) {
  for (int i = 0; i < 400; ++i) {
    RunTimeline(&t, frame);
    frame.frameCount += 1.0f;
  }
  EXPECT_NEAR(t.torusMajor, 1.21f, 0.006f);
  EXPECT_GE(t.torusMajor, 1.2f);
  EXPECT_NEAR(t.torusMinor, 0.601f, 0.0006f);
  EXPECT_GE(t.torusMinor, 0.6f);
  EXPECT_EQ(t.endAngle, 400);
}

TEST_F(FinaleFixture, TopLetterOfTheClosingText) {
  // endAngle 0: letter 6 ('d', drawn with the 'D' glyph) has angle 0.
  t.torusRise = 100000;  // the torus far below the picture
  RunTimeline(&t, frame);
  const Glyph* d = FindGlyph(t.font, 'd');
  ASSERT_NE(d, nullptr);
  int x = 320 - d->advance / 2, y = 432;
  int inked = 0;
  for (int k = 0; k < d->cellHeight; ++k) {
    for (int j = d->leftOffset; j < d->leftOffset + d->advance; ++j) {
      uint32_t src = d->pixels[k * d->cellWidth + j];
      if (src < 0x01000000u) continue;
      ++inked;
      ASSERT_EQ(screen.pixels[(y + k) * 640 + x + j - d->leftOffset], src | 0xFF000000u)
          << "glyph pixel " << j << "," << k;
    }
  }
  EXPECT_GT(inked, 20);
}

}  // namespace
