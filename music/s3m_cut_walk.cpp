// An S3M walked again for where a cut file ends: its header and
// parapointers, each instrument's header and sample data, each pattern's
// rows as the loader reads them, and which patterns and instruments the cut
// leaves short or out.
#include <cstring>

#include "music/cut_walk.h"
#include "music/source.h"

namespace mgm {
namespace {

constexpr uint32_t kHeaderBytes = 0x60;
constexpr uint32_t kInstrumentBytes = 0x50;
constexpr uint32_t kMaxSampleLength = (1u << 22) - 1;
constexpr int kRows = 64;

uint32_t Le16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t Le32(const uint8_t* p) { return Le16(p) | Le16(p + 2) << 16; }

struct Walker {
  ModuleSource source{};
  CutWalk walk;
  CutFate Part(uint64_t start, uint64_t end) {
    if (end > walk.announced) walk.announced = end;
    return end <= walk.image ? CutFate::Whole : start < walk.image ? CutFate::Cut : CutFate::Lost;
  }
  void At(uint64_t offset, void* to, uint32_t count) {
    std::memset(to, 0, count);
    if (offset < walk.image) ReadSourceAt(source, uint32_t(offset), to, int32_t(count));
  }
};

CutFate InstrumentFate(Walker& w, uint64_t at) {
  if (at == 0) return CutFate::Whole;
  uint8_t h[kInstrumentBytes];
  w.At(at, h, sizeof h);
  if (w.Part(at, at + kInstrumentBytes) != CutFate::Whole) return CutFate::Lost;
  if (h[0] != 1 || h[0x1E] != 0) return CutFate::Whole;  // no sample, Adlib or packed: nothing read
  uint64_t length = Le32(h + 0x10);
  if (length > kMaxSampleLength) length = kMaxSampleLength;
  if (length == 0) return CutFate::Whole;
  const uint64_t data = (uint64_t(h[0x0D]) << 16 | Le16(h + 0x0E)) * 16;
  const uint32_t flags = h[0x1F];
  // A stereo sample stores its left half, then its right.
  return w.Part(data, data + length * ((flags & 4) ? 2 : 1) * ((flags & 2) ? 2 : 1));
}

// Its 64 rows as the loader unpacks them; a cut one by its length word too.
CutFate PatternFate(Walker& w, uint64_t at) {
  if (at == 0) return CutFate::Whole;
  if (w.Part(at, at + 2) != CutFate::Whole) return CutFate::Lost;
  uint8_t word[2];
  w.At(at, word, 2);
  SeekSource(w.source, int32_t(at + 2), false);
  for (int row = 0; row < kRows; ++row) {
    for (;;) {
      uint8_t what = 0;
      ReadSource(w.source, &what, 1);
      if (what == 0) break;
      const int32_t fields = ((what & 32) ? 2 : 0) + ((what & 64) ? 1 : 0) + ((what & 128) ? 2 : 0);
      SeekSource(w.source, fields, true);
    }
  }
  const uint64_t end = w.source.position;
  const CutFate fate = w.Part(at, end);
  if (fate != CutFate::Whole) w.Part(at, at + Le16(word));
  return fate;
}

}  // namespace

CutWalk WalkS3mCut(const void* image, uint32_t size, uint32_t kind) {
  Walker w;
  PrepareSource(w.source, image, size, kind);
  OpenSource(w.source);
  if (!IsSourceOpen(w.source)) return w.walk;
  w.walk.image = MeasureSourceImage(w.source);
  uint8_t h[kHeaderBytes];
  w.At(0, h, sizeof h);
  const uint32_t orders = Le16(h + 0x20), instruments = Le16(h + 0x22), patterns = Le16(h + 0x24);
  if (orders > 256 || instruments > 255 || patterns > 256) {
    CloseSource(w.source);
    return CutWalk{};
  }
  uint8_t pointers[2 * (255 + 256)];
  w.At(kHeaderBytes + orders, pointers, 2 * (instruments + patterns));
  w.Part(0, kHeaderBytes + orders + 2 * uint64_t(instruments + patterns));
  CutFate instrumentFates[255] = {}, patternFates[256] = {};
  for (uint32_t i = 0; i < instruments; ++i)
    instrumentFates[i] = InstrumentFate(w, uint64_t(Le16(pointers + 2 * i)) * 16);
  // The loader reads no more than 254 patterns (order 254 marks "+++").
  const uint32_t stored = patterns < 254 ? patterns : 254;
  for (uint32_t p = 0; p < stored; ++p)
    patternFates[p] = PatternFate(w, uint64_t(Le16(pointers + 2 * (instruments + p))) * 16);
  CloseSource(w.source);
  if (w.walk.announced <= w.walk.image) return w.walk;
  DescribeCut(w.walk, "pattern", patternFates, stored, 0, "empty");
  DescribeCut(w.walk, "instrument", instrumentFates, instruments, 1, "silent");
  return w.walk;
}

}  // namespace mgm
