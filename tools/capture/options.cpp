#include "tools/capture/options.h"

#include "base/command_line.h"
#include "tools/common/output_file.h"

int ParseCaptureOptions(int argc, char** argv, CaptureOptions* o) {
  CLI::App app{"Renders the presentation offline and deterministically for a seed: chosen "
               "frames as PNG files, their hashes, or a video with the music of exactly "
               "those frames.",
               "molten-glass-capture"};
  SetUpToolArguments(&app);
  std::string frames, seconds, scale;
  app.add_option("--seed", o->seed, "the random seed, 0 ... 4294967295 (the live show takes the calendar second it starts)")
      ->required()
      ->type_name("N")
      ->check(WholeNumberIn(0, 0xFFFFFFFFll));
  auto* framesOption =
      app.add_option("--frames", frames,
                     "frame numbers and ranges at 120 per second, e.g. 0,296,1600-1610")
          ->type_name("LIST");
  auto* secondsOption =
      app.add_option("--seconds", seconds,
                     "a time range instead, e.g. 10-25 (frames 1200 ... 2999) or 12.5")
          ->type_name("A-B");
  framesOption->excludes(secondsOption);
  app.add_option("--fps", o->fps,
                 "frames per second written: 120, or a whole part of it such as 60 (every "
                 "second frame; the sound stays in step)")
      ->type_name("N")
      ->check(CLI::IsMember({120, 60, 40, 30, 24, 20, 15, 12, 10, 8, 6, 5, 4, 3, 2, 1}));
  app.add_option("--scale", scale,
                 "stretch PNG and video frames to this size, nearest neighbour, e.g. "
                 "1440x1080 or 1920x1080 as the live show")
      ->type_name("WxH");
  app.add_option("--out", o->outDir, "write DIR/frame-NNNNNN.png for each chosen frame")
      ->type_name("DIR");
  app.add_flag("--hash", o->hash,
               "print one 64-bit hash per chosen frame (of the 640x480 frame, never scaled)");
  app.add_option("--video", o->videoPath,
                 "write the chosen frames (one range) as a video: .y4m directly, \"-\" a Y4M "
                 "stream to standard output, anything else (e.g. .mp4) through ffmpeg")
      ->type_name("FILE");
  app.add_option("--audio", o->audioPath,
                 "also write the music of those frames (one range) to this WAV file")
      ->type_name("WAV");
  app.add_flag("--no-audio", o->noAudio,
               "leave the music out of the video (an ffmpeg video carries it by default; Y4M "
               "has none)");
  app.add_flag("-q,--quiet", o->quiet, "no progress line (none either when stderr is no terminal)");
  if (int code = ParseToolArguments(&app, argc, argv); code >= 0) return code;

  std::string error;
  if (framesOption->count() == 0 && secondsOption->count() == 0) {
    return UsageError(app, "--frames or --seconds is needed");
  }
  bool parsed = framesOption->count() != 0
                    ? ParseFrameSelection(frames, &o->frames, &error)
                    : ParseTimeSelection(seconds, kFrameRate, &o->frames, &error);
  if (!parsed) return UsageError(app, (framesOption->count() ? "--frames: " : "--seconds: ") + error);
  if (!scale.empty()) {
    if (!ParseFrameSize(scale, &o->size, &error)) return UsageError(app, "--scale: " + error);
    o->scaled = true;
  }
  if (o->outDir.empty() && !o->hash && o->videoPath.empty() && o->audioPath.empty()) {
    return UsageError(app, "one of --out, --hash, --video, --audio is needed");
  }
  if ((!o->videoPath.empty() || !o->audioPath.empty()) && o->frames.size() != 1) {
    return UsageError(app, "--video and --audio take one range of frames (A-B), not a list");
  }
  if (o->audioPath == "-") {
    return UsageError(app, "--audio needs a file (standard output carries only a Y4M video)");
  }
  if (o->videoPath == "-" && o->hash) {
    return UsageError(app, "--hash and --video - cannot share standard output");
  }
  if (!o->videoPath.empty() && !o->audioPath.empty() && SameFile(o->videoPath, o->audioPath)) {
    return UsageError(app, "--video and --audio name the same file");
  }
  return -1;
}
