// A MOD walked again for where a cut file ends: its header, the patterns
// one after another, then each sample's data in turn, and which patterns
// and samples the cut leaves short or out.
#include <cstring>

#include "music/cut_walk.h"
#include "music/source.h"

namespace mgm {

CutWalk WalkModCut(const void* image, uint32_t size, uint32_t kind, uint32_t headerBytes, uint32_t samples,
                   uint32_t patterns, uint32_t channels) {
  CutWalk w;
  if (samples > 31 || patterns > 128 || headerBytes > 1084) return w;
  ModuleSource src{};
  PrepareSource(src, image, size, kind);
  OpenSource(src);
  if (!IsSourceOpen(src)) return w;
  w.image = MeasureSourceImage(src);
  uint8_t header[1084] = {};
  ReadSourceAt(src, 0, header, int32_t(w.image < headerBytes ? w.image : headerBytes));
  CloseSource(src);
  auto fate = [&](uint64_t start, uint64_t end) {
    if (end > w.announced) w.announced = end;
    return end <= w.image ? CutFate::Whole : start < w.image ? CutFate::Cut : CutFate::Lost;
  };
  CutFate patternFates[128] = {}, sampleFates[31] = {};
  uint64_t at = headerBytes;
  fate(0, at);
  const uint64_t patternBytes = 64 * 4 * uint64_t(channels);
  for (uint32_t p = 0; p < patterns; ++p, at += patternBytes) patternFates[p] = fate(at, at + patternBytes);
  for (uint32_t i = 0; i < samples; ++i) {
    const uint8_t* h = header + 20 + 30 * i;
    const uint64_t length = 2 * (uint64_t(h[22]) << 8 | h[23]);
    if (length != 0) sampleFates[i] = fate(at, at + length);
    at += length;
  }
  if (w.announced <= w.image) return w;
  DescribeCut(w, "pattern", patternFates, patterns, 0, "empty");
  DescribeCut(w, "sample", sampleFates, samples, 1, "silent");
  return w;
}

}  // namespace mgm
