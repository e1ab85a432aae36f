// xm-play FILE.xm... [--loop] [--seek S | --start-order N] [--pattern] [--volume 0-25]
//         [--mute LIST | --solo LIST] [-q]
//
// Plays modules one after another through the audio device and shows, on
// one refreshing line that fits the terminal, the song's time and length,
// the title (or the file name), order and row, and a level meter per
// channel (what each one is heard at); --pattern prints each row heard
// above it. The keys are in keys.h. When standard output is no terminal it
// prints a plain line per order instead.
//
// The song decodes through mgm.h inside SDL's audio callback
// (audio_output.h). A block of 1024 frames decodes in well under a
// millisecond, so the callback is the simplest single consumer: no ring or
// thread of our own, no copy of the state to keep in step.
#include "tools/xm-play/options.h"
#include "tools/xm-play/play_loop.h"

int main(int argc, char** argv) {
  PlayOptions options;
  if (int code = ParsePlayOptions(argc, argv, &options); code >= 0) return code;
  return PlayModules(options);
}
