#include "shell/screen.h"

#include "base/float_math.h"
#include "platform/clock.h"
#include "platform/memory.h"

Screen* gScreen = nullptr;
int32_t tickElapsed = 0;

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

void FillDegreeTables(FrameTables* s) {
  for (int i = 0; i < 360; ++i) {
    float theta = static_cast<float>(i) * 0.017453292f;
    s->sinDeg[i] = SinInDouble(theta);
    s->cosDeg[i] = CosInDouble(theta);
  }
}

// ch(phi) = truncate(float(sin(phi)) * 127 + 128).
uint32_t Channel(float phi) {
  float s = SinInDouble(phi);
  return static_cast<uint32_t>(static_cast<int32_t>(s * 127.0f + 128.0f));
}

uint32_t DimChannel(float phi) {
  float s = SinInDouble(phi);
  return static_cast<uint32_t>(static_cast<int32_t>((s * 127.0f + 128.0f) * 0.7f));
}

uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return 0xFF000000u | r << 16 | g << 8 | b; }

void FillPalettes(FrameTables* s) {
  for (int i = 0; i < 16; ++i) {
    float p = static_cast<float>(i) * 0.39269909f;
    s->palette16[i] = Rgb(Channel(p), Channel(p + 2.0943952f), Channel(p + 4.1887903f));
  }
  for (int i = 0; i < 128; ++i) {
    float p = static_cast<float>(i) * 0.049087387f;
    s->palette128[i] = Rgb(Channel(p), Channel(p + 2.0943952f), Channel(p + 4.1887903f));
  }
  for (int i = 0; i < 132; ++i) {
    float p = static_cast<float>(i) * 0.04759989f;
    s->palette132[i] =
        Rgb(DimChannel(p + 0.87266469f), DimChannel(p + 1.7453294f), DimChannel(p + 2.617994f));
  }
}

}  // namespace

Screen* CreateScreen(PlatformWindow* hwnd) {
  auto* s = static_cast<Screen*>(AllocatePages(sizeof(Screen)));
  if (s == nullptr) return nullptr;
  s->hwnd = hwnd;
  s->running = 1;
  s->targetFps = 120;
  s->targetFrameMs = 8.333333f;
  s->width = kWidth;
  s->height = kHeight;
  s->perfFrequency = ReadPerformanceFrequency();
  s->timerPeriodSet = RequestMillisecondTimer();
  s->hdc = GetDrawContext(hwnd);

  BitmapInfoHeader& h = s->bitmapInfo.bmiHeader;
  h.biSize = 40;
  h.biWidth = s->width;
  h.biHeight = s->height;  // positive: bottom-up
  h.biPlanes = 1;
  h.biBitCount = 32;
  h.biCompression = 0;  // BI_RGB
  s->placement.length = 44;
  s->tickRate = 60;
  s->tickTime = 0.0f;
  s->tickDelta = 0.0f;
  s->bytesPerPixel = 4;

  s->pixels = static_cast<uint32_t*>(
      AllocatePages(static_cast<size_t>(s->width) * static_cast<size_t>(s->height) * 4));
  if (s->pixels == nullptr) {
    ReleasePages(s);
    return nullptr;
  }
  FillScreenTables(&s->tables);
  return s;
}

void FillScreenTables(FrameTables* tables) {
  FillDegreeTables(tables);
  FillPalettes(tables);
}

Frame ScreenFrame(Screen* screen) {
  return Frame{.target = screen,
               .frameCount = screen->frameCount,
               .tickTime = screen->tickTime,
               .ticked = tickElapsed,
               .tables = &screen->tables};
}

void DestroyScreen(Screen* screen) {
  if (screen == nullptr) return;
  ReleasePages(screen->pixels);
  ReleasePages(screen);
}

void FillRotationTables(FrameTables* s) {
  for (int i = 0; i < 720; ++i) {
    float twice = static_cast<float>(i) + static_cast<float>(i);
    float a = static_cast<float>(static_cast<double>(twice) * 3.141592653589793 / 720.0);
    float sn = SinInDouble(a);
    float cs = CosInDouble(a);
    s->rotSinA[i] = s->rotSinB[i] = s->rotSinC[i] = sn;
    s->rotCosA[i] = s->rotCosB[i] = s->rotCosC[i] = cs;
  }
}
