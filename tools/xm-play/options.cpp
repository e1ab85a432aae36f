#include "tools/xm-play/options.h"

#include "base/command_line.h"

int ParsePlayOptions(int argc, char** argv, PlayOptions* o) {
  CLI::App app{"Plays modules (XM, MOD, S3M, IT) one after another through the sound card (SDL), once each, with one "
               "status line: time and length, title, order, pattern and row, speed and BPM, volume, "
               "the channels with a level meter each. Keys: "
               "space pauses, left and right arrows seek 5 s, up and down next and previous order, n "
               "and p next and previous file, 1 ... 9 and 0 mute channel 1 ... 10, s and a digit solo "
               "it, ! all channels heard, + and - volume, h and ? show the keys, q quits. Without a sound card: "
               "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=out.raw.",
               "xm-play"};
  SetUpToolArguments(&app);
  SongSettings& song = o->song;
  bool once = false;
  app.add_option("FILE", o->paths, "the modules (.xm, .mod, .s3m or .it), played in this order; \"-\" reads one from standard input")->required();
  app.add_flag("--loop", song.loop, "play each song for ever (n goes on to the next)");
  app.add_flag("--once", once, "play each song once (the default)");
  CLI::Option* seek = app.add_option("--seek", song.seek, "start each song this many seconds in")->type_name("SECONDS");
  app.add_option("--volume", o->volume, "output level in 2 dB steps, 25 is unity (default)")
      ->type_name("0-25")
      ->check(WholeNumberIn(0, 25));
  app.add_option("--start-order", song.startOrder, "start at this order (position in the song, from 0)")
      ->type_name("N")
      ->check(WholeNumberIn(0, 255));
  app.add_option("--mute", song.mute, "silence these channels, e.g. 1,3-4 (counted from 1)")->type_name("LIST");
  app.add_option("--solo", song.solo, "play only these channels")->type_name("LIST");
  app.add_flag("--pattern", o->pattern, "print each row of the pattern as it plays");
  app.add_flag("-q,--quiet", o->quiet, "no status line");
  if (int code = ParseToolArguments(&app, argc, argv); code >= 0) return code;
  if (!song.mute.empty() && !song.solo.empty()) return UsageError(app, "--mute and --solo cannot be combined");
  if (seek->count() > 0 && !(song.seek >= 0)) return UsageError(app, "--seek: a time of 0 seconds or more");
  if (once && song.loop) return UsageError(app, "--once and --loop cannot be combined");
  if (song.seek >= 0 && song.startOrder > 0) return UsageError(app, "--seek and --start-order cannot be combined");
  return -1;
}
