// Reads an XM module through the prepared source into a song: patterns as
// fixed five-byte cells, instruments, and every sample as 16-bit data with
// a guard value after its loop end.
//
// Notes on what is read:
// - An image shorter than its 336-byte header (or than the header size it
//   states) is refused; past that, bytes beyond the end read as zeros, from
//   memory and from a file alike.
// - A pattern header states its own length: the cells follow after it (a
//   length under 9 counts as 9, the fields every header holds).
// - A header BPM above 1000 is taken as 1000, as OpenMPT does (FT2 stores at
//   most 255; xmp refuses more): it bounds the ticks a second, so no file
//   costs more than a few times a song of the same channels at 125 BPM.
// - A sample header shorter than 40 bytes gives its missing fields as 0.
#include "music/loader.h"

#include <cstddef>
#include <cstring>

#include "music/sequencer.h"
#include "music/song.h"
#include "music/song_passes.h"
#include "music/source.h"
#include "platform/file.h"
#include "platform/memory.h"

namespace mgm {
namespace {

// The stand-in for a missing sample: all zero, with room for the values an
// interpolating reader might look at.
struct alignas(Sample) EmptySampleStorage {
  unsigned char bytes[sizeof(Sample) + 4 * sizeof(int16_t)];
};
EmptySampleStorage gEmptySampleStorage{};

constexpr int32_t kMaxSampleLength = 1 << 22;
constexpr uint16_t kMaxBpm = 1000;

// One load: the song it fills, the source it reads, the heap it takes from
// and what it reports.
struct Loader {
  Song& song;
  ModuleSource& source;
  SongHeap* heap;
  LoadReport& report;
  bool hasIdText;  // the image starts with "Extended Module: "
};

uint32_t Read16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t Read32(const uint8_t* p) { return Read16(p) | Read16(p + 2) << 16; }

// Zeroes the destination first, so bytes past the image's end read as 0.
void ReadZeroed(Loader& L, void* destination, int32_t count) {
  std::memset(destination, 0, std::size_t(count));
  ReadSource(L.source, destination, count);
}

// The reason, with each "%ld" of the format replaced by the next number. Built
// by hand: the printf family costs the Windows presentation some 30 KB.
void FormatReason(char (&message)[160], const char* format, const long long (&numbers)[3]) {
  std::size_t n = 0;
  int next = 0;
  const std::size_t last = sizeof message - 1;
  for (const char* p = format; *p != 0 && n < last; ++p) {
    if (std::strncmp(p, "%ld", 3) != 0 || next == 3) {
      message[n++] = *p;
      continue;
    }
    const long long number = numbers[next++];
    unsigned long long magnitude = number < 0 ? 0ULL - static_cast<unsigned long long>(number)
                                              : static_cast<unsigned long long>(number);
    char digits[24];
    int count = 0;
    do digits[count++] = char('0' + magnitude % 10);
    while ((magnitude /= 10) != 0);
    if (number < 0) digits[count++] = '-';
    while (count > 0 && n < last) message[n++] = digits[--count];
    p += 2;
  }
  message[n] = 0;
}

// The numbers are 64-bit so that every platform prints the same ones. An
// image without the ID text that does not load is no module at all.
int Reject(Loader& L, LoadFailure kind, const char* format, long long a = 0, long long b = 0,
           long long c = 0) {
  if (!L.hasIdText && kind != LoadFailure::OutOfMemory && kind != LoadFailure::CannotRead) {
    kind = LoadFailure::NotModule;
    format = "not an XM module";
  }
  L.report.failure = kind;
  FormatReason(L.report.message, format, {a, b, c});
  DetachSong(L.song);
  return 0;
}

void* Allocate(Loader& L, std::size_t bytes) {
  void* block = AllocateFromSongHeap(L.heap, bytes);
  if (block != nullptr) L.report.heapBytes += bytes;
  return block;
}

std::size_t AlignUp(std::size_t n) {
  const std::size_t a = alignof(std::max_align_t);
  return (n + a - 1) / a * a;
}

void FillTitle(Loader& L, const uint8_t* name) {
  std::memset(L.song.title, 0, sizeof L.song.title);
  int n = 0;
  for (int i = 0; i < 20; ++i)
    if (name[i] >= 32 && name[i] <= 127) L.song.title[n++] = char(name[i]);
}

// The module header's bytes 64 ... 335.
void FillSongFields(Loader& L, const uint8_t* h) {
  L.song.songLength = uint16_t(Read16(h + 64));
  L.song.restartPosition = uint16_t(Read16(h + 66));
  L.song.fileChannels = h[68];
  L.song.globalVolumeSlideMemory = h[69];
  L.song.numPatterns = uint16_t(Read16(h + 70));
  L.song.numInstruments = uint16_t(Read16(h + 72));
  L.song.flags = uint16_t(Read16(h + 74));
  L.song.defaultTempo = uint16_t(Read16(h + 76));
  L.song.defaultBpm = uint16_t(Read16(h + 78));
  std::memcpy(L.song.orderTable, h + 80, sizeof L.song.orderTable);
}

// Instrument numbers up to 128 are kept even where the song has no such
// instrument: a note with one plays nothing. Above 128 they mean none.
void UnpackCells(Loader& L, Cell* cells, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    Cell& c = cells[i];
    uint8_t b = 0;
    ReadSource(L.source, &b, 1);
    uint8_t fields[5] = {};
    if (b & 0x80) {
      for (int f = 0; f < 5; ++f)
        if (b & (1 << f)) ReadSource(L.source, &fields[f], 1);
    } else {
      fields[0] = b;
      ReadSource(L.source, fields + 1, 4);
    }
    c.note = fields[0];
    c.instrument = fields[1] > 128 ? 0 : fields[1];
    c.volume = fields[2];
    c.effect = fields[3];
    c.param = fields[4];
  }
}

// Envelope fields that would make stepping read past the 12 stored points
// are made harmless: the count is capped, and a sustain or loop naming a
// point that does not exist is switched off. An envelope without points is
// off; one of a single point stays on, a constant level (as in the
// trackers: a key-off then releases the note instead of cutting it).
void SanitiseEnvelope(uint8_t& points, uint8_t& type, uint8_t sustain, uint8_t loopStart,
                      uint8_t loopEnd) {
  if (points > 12) points = 12;
  if (points == 0) {
    type = 0;
    return;
  }
  if (sustain >= points) type &= uint8_t(~2u);
  if (loopStart >= points || loopEnd >= points) type &= uint8_t(~4u);
}

// File offsets 33 ... 240 of an instrument with samples.
void FillInstrument(Instrument& in, const uint8_t* p) {
  std::memcpy(in.keymap, p, 96);
  for (int i = 0; i < 12; ++i) {
    in.volEnvelope[i].x = uint16_t(Read16(p + 96 + 4 * i));
    in.volEnvelope[i].y = uint16_t(Read16(p + 98 + 4 * i));
    in.panEnvelope[i].x = uint16_t(Read16(p + 144 + 4 * i));
    in.panEnvelope[i].y = uint16_t(Read16(p + 146 + 4 * i));
  }
  in.numVolPoints = p[192];
  in.numPanPoints = p[193];
  in.volSustain = p[194];
  in.volLoopStart = p[195];
  in.volLoopEnd = p[196];
  in.panSustain = p[197];
  in.panLoopStart = p[198];
  in.panLoopEnd = p[199];
  in.volType = p[200];
  in.panType = p[201];
  in.vibType = p[202];
  in.vibSweep = p[203];
  in.vibDepth = p[204];
  in.vibRate = p[205];
  in.fadeout = uint16_t(Read16(p + 206));
}

// A sample header after normalising; lengths in samples.
struct SampleHeader {
  uint32_t length;
  uint32_t loopStart;
  uint32_t loopLength;
  uint8_t loopType;
  uint8_t is16Bit;
};

// Loop values are compared unsigned, so a stored value with its top bit set
// cannot put the loop outside the data.
SampleHeader NormaliseSampleHeader(const uint8_t* h) {
  SampleHeader s{Read32(h), Read32(h + 4), Read32(h + 8), uint8_t(h[14] & 3), 0};
  if (h[14] & 0x10) {
    s.is16Bit = 1;
    s.length >>= 1;
    s.loopStart >>= 1;
    s.loopLength >>= 1;
  }
  if (s.loopStart >= s.length) s.loopStart = s.length;
  if (uint64_t(s.loopStart) + s.loopLength > s.length) s.loopLength = s.length - s.loopStart;
  if (s.loopType == 0 || s.loopLength == 0) {
    s.loopType = 0;
    s.loopStart = 0;
    s.loopLength = s.length;
  }
  return s;
}

// Bytes the sample's data occupies in the image.
uint64_t StoredBytes(const Sample& s) {
  if (s.packing == 0xAD) return 16 + (uint64_t(s.length) + 1) / 2;
  return s.is16Bit ? 2 * uint64_t(s.length) : uint64_t(s.length);
}

void ReadPackedData(Loader& L, Sample& s) {
  int8_t table[16];
  ReadZeroed(L, table, sizeof table);
  uint8_t chunk[4096];
  int32_t bytes = (s.length + 1) / 2;
  int16_t* out = s.data;
  uint8_t a = 0;
  while (bytes > 0) {
    const int32_t n = bytes < int32_t(sizeof chunk) ? bytes : int32_t(sizeof chunk);
    ReadZeroed(L, chunk, n);
    for (int32_t i = 0; i < n; ++i) {
      a = uint8_t(a + table[chunk[i] & 15]);
      *out++ = int16_t(uint16_t(a << 8));
      a = uint8_t(a + table[chunk[i] >> 4]);
      *out++ = int16_t(uint16_t(a << 8));
    }
    bytes -= n;
  }
}

void ReadDeltaData(Loader& L, Sample& s) {
  auto* bytes = reinterpret_cast<uint8_t*>(s.data);
  const int32_t n = s.length;
  if (s.is16Bit) {
    ReadSource(L.source, bytes, 2 * n);
    for (int32_t i = 0; i < n; ++i)
      s.data[i] = int16_t(uint16_t(bytes[2 * i] | bytes[2 * i + 1] << 8));
  } else {
    ReadSource(L.source, bytes, n);
    for (int32_t i = n - 1; i >= 0; --i) s.data[i] = int16_t(uint16_t(bytes[i] << 8));
  }
  uint16_t sum = 0;
  for (int32_t i = 0; i < n; ++i) {
    sum = uint16_t(sum + uint16_t(s.data[i]));
    s.data[i] = int16_t(sum);
  }
}

void WriteGuard(Sample& s) {
  if (s.length == 0) return;
  const int32_t end = s.loopStart + s.loopLength;
  if (s.loopType == 1) s.data[end] = s.data[s.loopStart];
  if (s.loopType == 2) s.data[end] = s.data[end - 1];
}

// Sample data bytes claimed by the module so far, against the image size.
struct DataBudget {
  uint64_t image;
  uint64_t claimed;
};

int LoadSamples(Loader& L, Instrument& in, int index, int count, uint32_t headerBytes, DataBudget& budget) {
  // A header shorter than 40 bytes leaves its missing fields 0.
  uint8_t headers[16][40] = {};
  for (int k = 0; k < count; ++k) ReadSource(L.source, headers[k], int32_t(headerBytes));
  // The data of the instrument's samples follows its headers in order.
  uint64_t dataStart = L.source.position;
  for (int k = 0; k < count; ++k) {
    const uint8_t* h = headers[k];
    SampleHeader n = NormaliseSampleHeader(h);
    if (n.length >= uint32_t(kMaxSampleLength))
      return Reject(L, LoadFailure::BeyondLimits,
                    "instrument %ld, sample %ld: %ld samples (at most 4194303)",
                    index + 1, k + 1, n.length);
    Sample probe{};
    probe.length = int32_t(n.length);
    probe.is16Bit = n.is16Bit;
    probe.packing = h[17];
    const uint64_t stored = StoredBytes(probe);
    if (n.length > 0 && (dataStart >= budget.image || budget.claimed >= budget.image))
      return Reject(L, LoadFailure::Truncated,
                    "instrument %ld, sample %ld: the file ends before its data",
                    index + 1, k + 1);
    dataStart += stored;
    budget.claimed += stored;
    auto* s = static_cast<Sample*>(Allocate(L, sizeof(Sample) + (std::size_t(n.length) + 3) * 2));
    if (s == nullptr) return Reject(L, LoadFailure::OutOfMemory, "out of memory");
    s->length = int32_t(n.length);
    s->loopStart = int32_t(n.loopStart);
    s->loopLength = int32_t(n.loopLength);
    s->volume = h[12];
    s->finetune = int8_t(h[13]);
    s->is16Bit = n.is16Bit;
    s->panning = h[15];
    s->relativeNote = int8_t(h[16]);
    s->packing = h[17];
    s->loopType = n.loopType;
    std::memcpy(s->name, h + 18, sizeof s->name);
    in.samples[k] = s;
  }
  for (int k = 0; k < count; ++k) {
    Sample& s = *in.samples[k];
    if (s.packing == 0xAD)
      ReadPackedData(L, s);
    else
      ReadDeltaData(L, s);
    WriteGuard(s);
  }
  return 1;
}

int LoadInstruments(Loader& L, int count) {
  DataBudget budget{MeasureSourceImage(L.source), 0};
  for (int i = 0; i < count; ++i) {
    Instrument& in = L.song.instruments[i];
    uint8_t head[33];
    ReadZeroed(L, head, sizeof head);
    const uint32_t headerSize = Read32(head);
    const int samples = head[27];
    const uint32_t sampleHeaderBytes = Read32(head + 29);
    std::memcpy(in.name, head + 4, sizeof in.name);
    uint32_t skip = headerSize - 33;
    if (samples != 0) {
      if (samples > 16)
        return Reject(L, LoadFailure::BeyondLimits, "instrument %ld has %ld samples (at most 16)",
                      i + 1, samples);
      if (sampleHeaderBytes > 40)
        return Reject(L, LoadFailure::BeyondLimits, "instrument %ld: sample header size %ld is above 40", i + 1,
                      sampleHeaderBytes);
      uint8_t fields[208];
      ReadZeroed(L, fields, sizeof fields);
      FillInstrument(in, fields);
      skip = headerSize - 241;
    }
    SeekSource(L.source, int32_t(skip), true);
    in.fadeout = uint16_t(in.fadeout * 2);
    SanitiseEnvelope(in.numVolPoints, in.volType, in.volSustain, in.volLoopStart,
                     in.volLoopEnd);
    SanitiseEnvelope(in.numPanPoints, in.panType, in.panSustain, in.panLoopStart,
                     in.panLoopEnd);
    if (samples == 0) continue;
    if (!LoadSamples(L, in, i, samples, sampleHeaderBytes, budget)) return 0;
  }
  return 1;
}

}  // namespace

Sample* const gEmptySample = reinterpret_cast<Sample*>(gEmptySampleStorage.bytes);

void FormatLoadReason(char (&message)[160], const char* format, const long long (&numbers)[3]) {
  FormatReason(message, format, numbers);
}

void DetachSong(Song& song) {
  song.patterns = nullptr;
  song.instruments = nullptr;
  song.voices = nullptr;
  song.channels = nullptr;
  song.numChannels = 0;
  AttachSongPasses(song, nullptr);
}

int LoadModule(Song& song, ModuleSource& source, SongHeap* heap, LoadReport& report) {
  report.failure = LoadFailure::None;
  report.message[0] = 0;
  report.heapBytes = 0;
  Loader L{song, source, heap, report, true};
  report.idText = false;
  report.storedPatterns = 0;
  DetachSong(song);

  OpenSource(L.source);
  if (!IsSourceOpen(L.source)) {
    return Reject(L, LoadFailure::CannotRead,
                  LastOpenWasDirectory() ? "is a directory" : "cannot be opened");
  }
  uint8_t header[336];
  ReadZeroed(L, header, sizeof header);
  const uint64_t imageBytes = MeasureSourceImage(L.source);
  if (SourceReadFailed(L.source)) return Reject(L, LoadFailure::CannotRead, "cannot be read");
  // The ID text, or as much of it as a short image holds.
  static const char kIdText[] = "Extended Module: ";
  const std::size_t idBytes = imageBytes < 17 ? std::size_t(imageBytes) : 17;
  L.hasIdText = imageBytes > 0;
  for (std::size_t i = 0; i < idBytes; ++i) L.hasIdText = L.hasIdText && header[i] == uint8_t(kIdText[i]);
  L.report.idText = idBytes == 17 && L.hasIdText;
  if (imageBytes < sizeof header || imageBytes < 60 + uint64_t(Read32(header + 60)))
    return Reject(L, LoadFailure::Truncated, "the file ends inside its header");
  L.hasIdText = L.report.idText;
  std::memcpy(L.song.tracker, header + 38, sizeof L.song.tracker);
  FillSongFields(L, header);
  if (L.song.defaultBpm > kMaxBpm) L.song.defaultBpm = kMaxBpm;
  SeekSource(L.source, int32_t(60 + Read32(header + 60)), false);
  FillTitle(L, header + 17);

  const uint32_t storedPatterns = L.song.numPatterns;
  L.report.storedPatterns = L.song.numPatterns;
  if (storedPatterns == 0) return Reject(L, LoadFailure::NotModule, "no patterns");
  if (L.song.songLength == 0 || L.song.songLength > 256)
    return Reject(L, L.song.songLength == 0 ? LoadFailure::NotModule : LoadFailure::BeyondLimits,
                  "song length %ld is outside 1 ... 256", L.song.songLength);
  uint32_t highest = 0;
  for (int i = 0; i < L.song.songLength; ++i)
    if (L.song.orderTable[i] > highest) highest = L.song.orderTable[i];
  if (highest + 1 > L.song.numPatterns) L.song.numPatterns = uint16_t(highest + 1);
  const int channels = L.song.fileChannels;
  if (channels == 0 || channels > 64) {
    return Reject(L, LoadFailure::BeyondLimits, "%ld channels (1 ... 64 allowed)",
                  Read16(header + 68));
  }
  L.song.numChannels = channels;

  const int instruments = L.song.numInstruments & 0xFF;
  const std::size_t voicesAt = 0;
  const std::size_t channelsAt = voicesAt + AlignUp(2 * channels * sizeof(Voice));
  const std::size_t patternsAt = channelsAt + AlignUp(channels * sizeof(Channel));
  const std::size_t instrumentsAt = patternsAt + AlignUp(L.song.numPatterns * sizeof(Pattern));
  const std::size_t mainBytes = instrumentsAt + instruments * sizeof(Instrument);
  auto* block = static_cast<unsigned char*>(Allocate(L, mainBytes));
  if (block == nullptr) return Reject(L, LoadFailure::OutOfMemory, "out of memory");
  L.song.voices = reinterpret_cast<Voice*>(block + voicesAt);
  L.song.channels = reinterpret_cast<Channel*>(block + channelsAt);
  L.song.patterns = reinterpret_cast<Pattern*>(block + patternsAt);
  L.song.instruments = reinterpret_cast<Instrument*>(block + instrumentsAt);
  void* passes = Allocate(L, SongPassBytes(L.song.songLength));
  if (passes == nullptr) return Reject(L, LoadFailure::OutOfMemory, "out of memory");
  AttachSongPasses(L.song, passes);
  for (int c = 0; c < channels; ++c) {
    L.song.voices[2 * c].step = uint64_t(1) << 32;
    L.song.channels[c].voice = &L.song.voices[2 * c];
  }

  SetTickFrames(L.song, L.song.defaultBpm);
  L.song.globalVolume = 64;
  L.song.speed = L.song.defaultTempo;

  for (uint32_t p = 0; p < storedPatterns; ++p) {
    uint8_t head[9];
    ReadZeroed(L, head, sizeof head);
    // The cells follow the header's stated length.
    const uint32_t headLength = Read32(head);
    if (headLength > 9) SeekSource(L.source, headLength - 9 > 0x7FFFFFFFu ? 0x7FFFFFFF : int32_t(headLength - 9), true);
    Pattern& pattern = L.song.patterns[p];
    pattern.rows = uint16_t(Read16(head + 5));
    pattern.packedSize = uint16_t(Read16(head + 7));
    if (pattern.packedSize == 0) continue;
    if (pattern.rows == 0 || pattern.rows > 256)
      return Reject(L, pattern.rows == 0 ? LoadFailure::NotModule : LoadFailure::BeyondLimits,
                    "pattern %ld has %ld rows (1 ... 256 allowed)", long(p), pattern.rows);
    const std::size_t count = std::size_t(pattern.rows) * std::size_t(channels);
    pattern.cells = static_cast<Cell*>(Allocate(L, count * sizeof(Cell)));
    if (pattern.cells == nullptr) return Reject(L, LoadFailure::OutOfMemory, "out of memory");
    UnpackCells(L, pattern.cells, count);
  }
  // Pattern numbers the order table names beyond the stored ones: blank.
  for (uint32_t p = highest + 1; p-- > storedPatterns;) {
    Pattern& pattern = L.song.patterns[p];
    pattern.rows = 64;
    pattern.cells = static_cast<Cell*>(Allocate(L, 64 * std::size_t(channels) * sizeof(Cell)));
    if (pattern.cells == nullptr) return Reject(L, LoadFailure::OutOfMemory, "out of memory");
  }

  L.song.tickFramesLeft = 0;
  L.song.tick = 0;
  L.song.patternDelayTicks = 0;
  L.song.breakRow = 0;
  L.song.nextOrder.store(0, std::memory_order_relaxed);
  L.song.nextRow.store(0, std::memory_order_relaxed);

  if (instruments != 0 && !LoadInstruments(L, instruments)) return 0;
  if (SourceReadFailed(L.source)) return Reject(L, LoadFailure::CannotRead, "cannot be read");
  return 1;
}

}  // namespace mgm
