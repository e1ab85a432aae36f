#include "tools/common/song_info.h"

#include <cstdio>

#include "music/loader.h"
#include "music/player_state.h"
#include "music/song.h"
#include "tools/common/xm_header.h"

using namespace mgm;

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

void PrintSongInfo(const XmTexts* texts, const char* length) {
  const Song& s = gPlayer.song;
  std::printf("title: \"%s\"\n", gPlayer.song.title);
  if (texts != nullptr) std::printf("tracker: \"%s\"\n", texts->trackerName.c_str());
  if (length != nullptr) std::printf("length: %s\n", length);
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
  auto sampleCount = [](const Instrument& in) {
    int n = 0;
    while (n < 16 && in.samples[n] != nullptr) ++n;
    return n;
  };
  int empty = 0;
  for (int i = 0; i < instruments; ++i) empty += sampleCount(s.instruments[i]) == 0;
  std::printf("instruments: %d", instruments);
  if (empty != 0) std::printf(" (%d without samples, not listed)", empty);
  std::printf("\n");
  for (int i = 0; i < instruments; ++i) {
    const Instrument& in = s.instruments[i];
    int samples = sampleCount(in);
    if (samples == 0) continue;
    std::printf("  instrument %d", i + 1);
    if (texts != nullptr && static_cast<size_t>(i) < texts->instrumentNames.size()) {
      std::printf(" \"%s\"", texts->instrumentNames[i].c_str());
    }
    std::printf(": %d sample%s, fade-out %d\n", samples, samples == 1 ? "" : "s", in.fadeout);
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
  std::printf("heap: %zu bytes\n", gPlayer.load.heapBytes);
}
