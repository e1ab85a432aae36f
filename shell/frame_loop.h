// The frame loop: messages, clear, timeline, present, pace, clocks.
#pragma once
#include <cstdint>

struct Screen;
struct Timeline;

// Runs frames while gScreen->running; then releases the Screen and returns
// the wParam of the quit message retrieved (the exit code; 0 when a close
// request ended it without one).
int RunFrameLoop(Timeline* timeline);

// When frames are due: frame n at start + n * frequency / rate counts
// (exactly: no rounding error adds up).
struct FrameSchedule {
  uint64_t start;    // when frame 0 of this schedule started
  uint64_t frames;   // the frames paced since
  uint64_t lastEnd;  // the counter when the previous frame's pacing ended
  uint32_t rate;     // frames per second
};

// The schedule of a show whose first frame starts at `start`.
FrameSchedule StartFrameSchedule(uint64_t start, uint32_t framesPerSecond);
// Milliseconds between two counter readings, as float(end - start) * 1000 /
// float(frequency).
float CountsToMs(uint64_t start, uint64_t end, uint64_t frequency);
// Waits until the next frame is due and returns the milliseconds since the
// previous frame's pacing ended (the frame's length). Frames that end late
// are followed by shorter ones until the schedule is met again; once a
// frame ends four periods or more late, the schedule starts again from
// that moment instead of hurrying the frames after it.
float PaceFrame(FrameSchedule* schedule, uint64_t frequency);
// The end-of-frame clocks: fps, frameMs, frameCount, msAccum/seconds,
// tickDelta, tickTime and tickElapsed.
void AdvanceFrameClocks(Screen* screen, float ms);
