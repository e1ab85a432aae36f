// The test mode of the presentation page, index.html?seed=N&frames=LIST:
// the show runs on the virtual clock without sound, as on the headless
// backend, and window.captureResult receives exactly the text that
// `molten-glass-capture --seed N --frames LIST --hash` prints.
#include <emscripten/emscripten.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/frame_hash.h"
#include "base/frame_selection.h"
#include "platform/web/browser.h"
#include "platform/web/web_state.h"
#include "platform/window.h"

namespace {

struct TestRun {
  bool checked = false;
  bool active = false;
  bool failed = false;  // bad parameters: the show ends at once
  uint32_t seed = 0;
  std::vector<FrameRange> frames;
  uint64_t lastFrame = 0;
  uint64_t frame = 0;
  std::string result;
};

// The page's query parameter, or "" (a null pointer) when absent.
EM_JS(char*, mg_query_parameter, (const char* name), {
  const v = new URLSearchParams(location.search).get(UTF8ToString(name));
  if (v === null) return 0;
  const bytes = lengthBytesUTF8(v) + 1;
  const p = _malloc(bytes);
  stringToUTF8(v, p, bytes);
  return p;
});
EM_JS(void, mg_test_finish, (const char* text, int ok), {
  window.captureResult = UTF8ToString(text);
  window.captureOk = ok !== 0;
});

std::string QueryParameter(const char* name, bool* present) {
  char* value = mg_query_parameter(name);
  *present = value != nullptr;
  std::string text = value != nullptr ? value : "";
  std::free(value);
  return text;
}

bool ParseSeed(const std::string& text, uint32_t* seed) {
  if (text.empty() || text.size() > 10) return false;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v > 0xFFFFFFFFull) return false;
  *seed = static_cast<uint32_t>(v);
  return true;
}

TestRun& Run() {
  static TestRun run;
  if (!run.checked) {
    run.checked = true;
    bool hasSeed = false, hasFrames = false;
    std::string seed = QueryParameter("seed", &hasSeed);
    std::string frames = QueryParameter("frames", &hasFrames);
    if (hasFrames) {
      std::string error;
      if (!ParseSeed(seed, &run.seed)) {
        error = "bad seed \"" + seed + "\"";
      } else if (!ParseFrameSelection(frames, &run.frames, &error)) {
        run.frames.clear();
      }
      run.active = true;
      if (!error.empty()) {
        // A test page that cannot run says why and ends.
        mg_test_finish(("error: " + error + "\n").c_str(), 0);
        run.failed = true;
      } else {
        run.lastFrame = LastSelectedFrame(run.frames);
      }
    }
  }
  return run;
}

}  // namespace

bool WebTestMode() { return Run().active; }

uint32_t WebTestSeed() { return Run().seed; }

void WebTestFrame(const uint32_t* pixels, int width, int height) {
  TestRun& run = Run();
  if (run.failed) {
    if (run.frame++ == 0) PostWebMessage(MSG_CLOSE, 0, 0);
    return;
  }
  if (run.frame > run.lastFrame) return;
  uint64_t frame = run.frame++;
  if (FrameSelected(run.frames, frame)) {
    char line[48];
    std::snprintf(line, sizeof line, "frame-%06" PRIu64 " %016" PRIx64 "\n", frame,
                  HashFrame(pixels, width, height));
    run.result += line;
  }
  if (frame == run.lastFrame) {
    // The last chosen frame stays on the canvas, to be looked at.
    PresentOnCanvas(pixels, width, height);
    mg_test_finish(run.result.c_str(), 1);
    PostWebMessage(MSG_CLOSE, 0, 0);
  }
  // Now and then the frame is shown and the browser gets a turn, so the
  // page stays alive and shows how far it got.
  if (frame % 32 == 0 && frame != run.lastFrame) {
    PresentOnCanvas(pixels, width, height);
    YieldToBrowser(0);
  }
}
