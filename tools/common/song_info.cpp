#include "tools/common/song_info.h"

#include <cstdio>

#include "music/loader.h"
#include "music/song.h"

namespace {

const char* LoopName(uint8_t type) {
  switch (type) {
    case 0: return "no loop";
    case 1: return "forward loop";
    case 2: return "ping-pong loop";
    default: return "loop type 3";
  }
}

const char* KindName(const Sample& s) {
  if (s.packing == 0xAD) return "4-bit packed";
  return s.is16Bit ? "16-bit" : "8-bit";
}

void PrintEnvelope(const char* name, uint8_t type, uint8_t points, uint8_t sustain,
                   uint8_t loopStart, uint8_t loopEnd) {
  if (!(type & 1)) return;
  std::printf("      %s envelope: %d points", name, points);
  if (type & 2) std::printf(", sustain at %d", sustain);
  if (type & 4) std::printf(", loop %d ... %d", loopStart, loopEnd);
  std::printf("\n");
}

}  // namespace

void PrintSongInfo() {
  const Song& s = gSong;
  std::printf("title: \"%s\"\n", gSongTitle);
  std::printf("channels: %d\n", s.numChannels);
  std::printf("frequency table: %s\n", (s.flags & 1) ? "linear" : "Amiga");
  std::printf("tempo: %d ticks per row, %d BPM\n", s.defaultTempo, s.defaultBpm);
  std::printf("orders: %d, restart at %d:", s.songLength, s.restartPosition);
  for (int i = 0; i < s.songLength; ++i) std::printf(" %d", s.orderTable[i]);
  std::printf("\n");
  std::printf("patterns: %d\n", s.numPatterns);
  for (int p = 0; p < s.numPatterns; ++p) {
    const Pattern& pattern = s.patterns[p];
    const char* how = pattern.cells == nullptr ? "stored empty"
                      : pattern.packedSize == 0 ? "blank"
                                                : "stored";
    std::printf("  pattern %d: %d rows, %s", p, pattern.rows, how);
    if (pattern.packedSize != 0) std::printf(" (%d packed bytes)", pattern.packedSize);
    std::printf("\n");
  }
  const int instruments = s.numInstruments & 0xFF;
  std::printf("instruments: %d\n", instruments);
  for (int i = 0; i < instruments; ++i) {
    const Instrument& in = s.instruments[i];
    int samples = 0;
    while (samples < 16 && in.samples[samples] != nullptr) ++samples;
    if (samples == 0) {
      std::printf("  instrument %d: no samples\n", i + 1);
      continue;
    }
    std::printf("  instrument %d: %d sample%s, fade-out %d\n", i + 1, samples,
                samples == 1 ? "" : "s", in.fadeout);
    PrintEnvelope("volume", in.volType, in.numVolPoints, in.volSustain, in.volLoopStart,
                  in.volLoopEnd);
    PrintEnvelope("panning", in.panType, in.numPanPoints, in.panSustain, in.panLoopStart,
                  in.panLoopEnd);
    if (in.vibDepth != 0)
      std::printf("      auto-vibrato: type %d, sweep %d, depth %d, rate %d\n", in.vibType,
                  in.vibSweep, in.vibDepth, in.vibRate);
    for (int k = 0; k < samples; ++k) {
      const Sample& sm = *in.samples[k];
      std::printf("    sample %d: %d samples, %s, %s", k + 1, sm.length, KindName(sm),
                  LoopName(sm.loopType));
      if (sm.loopType != 0) std::printf(" %d + %d", sm.loopStart, sm.loopLength);
      std::printf(", volume %d, finetune %d, panning %d, relative note %d\n", sm.volume,
                  sm.finetune, sm.panning, sm.relativeNote);
    }
  }
  std::printf("heap: %zu bytes\n", LoadModuleHeapBytes());
}
