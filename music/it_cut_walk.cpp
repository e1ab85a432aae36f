// An IT's headers walked again for where a cut file ends: what each of its
// parts announces (header tables, message, MIDI configuration, instrument
// and sample headers, sample data, packed patterns), as the IT loader reads
// them, and which patterns, instruments and samples the cut leaves short or
// out.
#include <cstring>

#include "music/cut_walk.h"
#include "music/source.h"

namespace mgm {
namespace {

constexpr uint32_t kHeaderBytes = 0xC0;
constexpr uint32_t kInstrumentBytes = 554;
constexpr uint32_t kSampleHeaderBytes = 80;
constexpr uint32_t kPatternHeaderBytes = 8;
constexpr uint32_t kMidiConfigBytes = 4896;
constexpr uint32_t kMaxItems = 255;

uint32_t Le16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t Le32(const uint8_t* p) { return Le16(p) | Le16(p + 2) << 16; }

struct Reader {
  ModuleSource source{};
  uint64_t image = 0;
  uint64_t announced = 0;
  // `count` bytes at `offset`, zeros past the end.
  void At(uint64_t offset, void* to, uint32_t count) {
    std::memset(to, 0, count);
    if (offset < image) ReadSourceAt(source, uint32_t(offset), to, int32_t(count));
  }
  // A part from `start` to `end`: counted, and how the cut leaves it.
  CutFate Part(uint64_t start, uint64_t end) {
    if (end > announced) announced = end;
    return end <= image ? CutFate::Whole : start < image ? CutFate::Cut : CutFate::Lost;
  }
};

// The end of a compressed channel of `points` points from `at`: blocks of
// 0x4000 (16-bit) or 0x8000 (8-bit) points, each after its byte count.
uint64_t CompressedEnd(Reader& r, uint64_t at, uint32_t points, bool sixteen) {
  const uint32_t perBlock = sixteen ? 0x4000 : 0x8000;
  for (uint32_t done = 0; done < points; done += perBlock) {
    uint8_t word[2];
    r.At(at, word, 2);
    at += 2 + uint64_t(Le16(word));
    // Past the end the byte counts read as zero: each block its two bytes.
    if (at > r.image) return at + 2 * uint64_t((points - done - 1) / perBlock);
  }
  return at;
}

CutFate SampleFate(Reader& r, uint32_t offset) {
  uint8_t h[kSampleHeaderBytes];
  r.At(offset, h, sizeof h);
  const CutFate header = r.Part(offset, uint64_t(offset) + kSampleHeaderBytes);
  if (header != CutFate::Whole) return CutFate::Lost;
  const uint32_t flags = h[0x12];
  const uint32_t length = Le32(h + 0x30);
  if (std::memcmp(h, "IMPS", 4) != 0 || (flags & 1) == 0 || length == 0) return CutFate::Whole;
  const bool sixteen = (flags & 2) != 0, stereo = (flags & 4) != 0, compressed = (flags & 8) != 0;
  const uint64_t start = Le32(h + 0x48);
  uint64_t end = start;
  for (int channel = 0; channel < (stereo ? 2 : 1); ++channel)
    end = compressed ? CompressedEnd(r, end, length, sixteen) : end + uint64_t(length) * (sixteen ? 2 : 1);
  return r.Part(start, end);
}

CutFate PatternFate(Reader& r, uint32_t offset) {
  if (offset == 0) return CutFate::Whole;  // stored as 64 empty rows
  uint8_t h[kPatternHeaderBytes];
  r.At(offset, h, sizeof h);
  if (r.Part(offset, uint64_t(offset) + kPatternHeaderBytes) != CutFate::Whole) return CutFate::Lost;
  return r.Part(offset, uint64_t(offset) + kPatternHeaderBytes + Le16(h));
}

}  // namespace

CutWalk WalkItCut(const void* image, uint32_t size, uint32_t kind) {
  CutWalk w;
  Reader r;
  PrepareSource(r.source, image, size, kind);
  OpenSource(r.source);
  if (!IsSourceOpen(r.source)) return w;
  r.image = MeasureSourceImage(r.source);
  uint8_t h[kHeaderBytes];
  r.At(0, h, sizeof h);
  const uint32_t orders = Le16(h + 0x20), instruments = Le16(h + 0x22), samples = Le16(h + 0x24),
                 patterns = Le16(h + 0x26), flags = Le16(h + 0x2C), special = Le16(h + 0x2E);
  if (orders > 256 || instruments > kMaxItems || samples > kMaxItems || patterns > kMaxItems) {
    CloseSource(r.source);
    return w;
  }
  const uint32_t tableCount = instruments + samples + patterns;
  uint8_t tables[4 * 3 * kMaxItems];
  r.At(kHeaderBytes + orders, tables, 4 * tableCount);
  uint64_t after = kHeaderBytes + orders + 4 * uint64_t(tableCount);
  r.Part(0, after);
  if (special & 2) {
    uint8_t word[2];
    r.At(after, word, 2);
    after += 2 + 8 * uint64_t(Le16(word));
    r.Part(0, after);
  }
  if ((special & 8) || (flags & 128)) r.Part(after, after + kMidiConfigBytes);
  if ((special & 1) && Le16(h + 0x36) != 0 && Le32(h + 0x38) < r.image)
    r.Part(Le32(h + 0x38), uint64_t(Le32(h + 0x38)) + Le16(h + 0x36));

  CutFate instrumentFates[kMaxItems] = {}, sampleFates[kMaxItems] = {}, patternFates[kMaxItems] = {};
  const bool instrumentMode = (flags & 4) != 0 && instruments > 0;
  for (uint32_t i = 0; i < instruments && instrumentMode; ++i) {
    const uint32_t at = Le32(tables + 4 * i);
    instrumentFates[i] = r.Part(at, uint64_t(at) + kInstrumentBytes);
  }
  for (uint32_t i = 0; i < samples; ++i) sampleFates[i] = SampleFate(r, Le32(tables + 4 * (instruments + i)));
  for (uint32_t i = 0; i < patterns; ++i)
    patternFates[i] = PatternFate(r, Le32(tables + 4 * (instruments + samples + i)));
  CloseSource(r.source);

  w.image = r.image;
  w.announced = r.announced;
  if (w.announced <= w.image) return w;
  DescribeCut(w, "pattern", patternFates, patterns, 0, "empty");
  DescribeCut(w, "instrument", instrumentFates, instruments, 1, "lost");
  DescribeCut(w, "sample", sampleFates, samples, 1, "silent");
  return w;
}

}  // namespace mgm
