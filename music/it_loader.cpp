// Impulse Tracker IT as one of the player's formats: the "IMPM" header, its
// orders, instruments (the layout before 2.00 and the one after), samples
// (8 and 16 bits, signed or not, mono or stereo, loops and sustain loops,
// compressed by 2.14 and 2.15), packed patterns and the song message.
//
// Notes on what is read:
// - Orders: "+++" (254) entries are left out, the first 255 ends the list;
//   ItModule::songOrder maps a file's order number to the song's.
// - Channels: as many as the patterns use (the highest channel a cell
//   names), at least one.
// - Cells: notes 0 ... 119 are stored as 1 ... 120 (C-0 ... B-9), 255 (note
//   off) and 254 (note cut) as they are, the other values as 253 (fade);
//   the volume column as its value plus one (0: empty); commands 1 ... 26 (A
//   ... Z). A channel named twice in one row keeps the fields of both
//   entries (as xmp and openmpt123 read such files).
// - Samples become 16-bit; stereo samples are mixed down to one channel.
//   A loop or sustain loop that does not fit the sample is cut to it or,
//   when empty, dropped.
// - The edit history is passed over; the MIDI configuration is read where
//   the file embeds it, for Zxx's filter macros.
// - A file cut short loads: what is missing reads as zeros (silence), and
//   LoadReport.truncated says so.
#include <cstdlib>
#include <cstring>

#include "mgm.h"
#include "music/cell_notation.h"
#include "music/format_rules.h"
#include "music/it_loader.h"
#include "music/it_module.h"
#include "music/it_play_state.h"
#include "music/it_sample_decompress.h"
#include "music/loader.h"
#include "music/module_format.h"
#include "music/sequencer.h"
#include "music/song.h"
#include "music/song_passes.h"
#include "music/source.h"
#include "platform/file.h"
#include "platform/memory.h"

namespace mgm {
namespace {

constexpr uint32_t kHeaderBytes = 0xC0;
constexpr uint32_t kMaxRows = 1024;
constexpr uint32_t kMaxPatterns = 240;  // IT's own limit is 200
constexpr uint32_t kMaxItems = 255;     // instruments and samples a cell can name
constexpr uint32_t kMaxSampleLength = 64u << 20;  // samples, each
constexpr uint32_t kMidiConfigBytes = 4896;

uint32_t Read16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t Read32(const uint8_t* p) { return Read16(p) | Read16(p + 2) << 16; }

bool ProbeIt(const uint8_t* head, std::size_t size) {
  return head != nullptr && size >= kHeaderBytes && std::memcmp(head, "IMPM", 4) == 0;
}

struct ItLoad {
  Song& song;
  ModuleSource& source;
  SongHeap* heap;
  LoadReport& report;
  uint64_t imageBytes;
  ItModule* it;
  uint64_t decodedPoints;  // over all samples
};

int Reject(ItLoad& L, LoadFailure kind, const char* format, long long a = 0, long long b = 0) {
  L.report.failure = kind;
  FormatLoadReason(L.report.message, format, {a, b, 0});
  DetachSong(L.song);
  L.song.extraVoices = 0;
  L.song.formatData = nullptr;
  L.song.formatState = nullptr;
  L.song.formatStateBytes = 0;
  L.song.message = nullptr;
  return 0;
}

void* Allocate(ItLoad& L, std::size_t bytes) {
  void* block = AllocateFromSongHeap(L.heap, bytes);
  if (block != nullptr) {
    L.report.heapBytes += bytes;
    std::memset(block, 0, bytes);
  }
  return block;
}

// `count` bytes at `offset`; those past the image's end read as zeros and
// mark the load as cut short.
void ReadAt(ItLoad& L, uint32_t offset, void* destination, uint32_t count) {
  std::memset(destination, 0, count);
  if (uint64_t{offset} + count > L.imageBytes) L.report.truncated = true;
  if (offset >= L.imageBytes) return;
  ReadSourceAt(L.source, offset, destination, int32_t(count));
}

// ---------------------------------------------------------------- patterns

// Unpacks one pattern's packed rows into `cells` (rows x width, or only
// measures the channels used when `cells` is null); returns the highest
// channel used plus one.
uint32_t UnpackPattern(const uint8_t* data, uint32_t bytes, uint32_t rows, Cell* cells, uint32_t width) {
  uint8_t mask[64] = {};
  Cell last[64] = {};
  uint32_t used = 0;
  uint32_t at = 0;
  auto next = [&]() -> uint32_t { return at < bytes ? data[at++] : 0; };
  for (uint32_t row = 0; row < rows && at < bytes;) {
    const uint32_t variable = next();
    if (variable == 0) {
      ++row;
      continue;
    }
    const uint32_t channel = (variable - 1) & 63;
    if (variable & 128) mask[channel] = uint8_t(next());
    const uint32_t m = mask[channel];
    // A channel named twice in a row keeps the fields of both entries.
    Cell scratch{};
    Cell& cell = cells != nullptr && channel < width ? cells[row * width + channel] : scratch;
    Cell& memory = last[channel];
    if (m & 1) {
      const uint32_t note = next();
      memory.note = uint8_t(note < 120 ? note + 1 : note >= 254 ? note : 253);
    }
    if (m & 2) memory.instrument = uint8_t(next());
    if (m & 4) {
      const uint32_t volume = next();
      memory.volume = uint8_t(volume <= 212 ? volume + 1 : 0);
    }
    if (m & 8) {
      const uint32_t command = next();
      memory.effect = uint8_t(command <= 26 ? command : 0);
      memory.param = uint8_t(next());
    }
    if (m & (1 | 16)) cell.note = memory.note;
    if (m & (2 | 32)) cell.instrument = memory.instrument;
    if (m & (4 | 64)) cell.volume = memory.volume;
    if (m & (8 | 128)) {
      cell.effect = memory.effect;
      cell.param = memory.param;
    }
    if (channel + 1 > used) used = channel + 1;
  }
  return used;
}

struct PackedPattern {
  uint32_t rows;
  uint32_t bytes;
  uint8_t* data;  // malloc'd, or null
};

int LoadPatterns(ItLoad& L, const uint32_t* offsets, uint32_t count) {
  // Read each once, measure the channels, then unpack at that width.
  auto* packed = static_cast<PackedPattern*>(std::calloc(count + 1, sizeof(PackedPattern)));
  if (packed == nullptr) return Reject(L, LoadFailure::OutOfMemory, "out of memory");
  uint32_t channels = 1;
  int result = 1;
  for (uint32_t p = 0; p < count && result; ++p) {
    PackedPattern& pattern = packed[p];
    pattern.rows = 64;
    if (offsets[p] == 0) continue;  // a blank pattern of 64 rows
    uint8_t header[8];
    ReadAt(L, offsets[p], header, sizeof header);
    pattern.bytes = Read16(header);
    pattern.rows = Read16(header + 2);
    if (pattern.rows == 0 || pattern.rows > kMaxRows) {
      result = Reject(L, LoadFailure::BeyondLimits, "pattern %ld has %ld rows (1 ... 1024 allowed)", p, pattern.rows);
      break;
    }
    pattern.data = static_cast<uint8_t*>(std::malloc(pattern.bytes + 1));
    if (pattern.data == nullptr) {
      result = Reject(L, LoadFailure::OutOfMemory, "out of memory");
      break;
    }
    ReadAt(L, offsets[p] + 8, pattern.data, pattern.bytes);
    const uint32_t used = UnpackPattern(pattern.data, pattern.bytes, pattern.rows, nullptr, 0);
    if (used > channels) channels = used;
  }
  if (result) {
    L.song.numChannels = int32_t(channels);
    L.song.fileChannels = uint8_t(channels);
    for (uint32_t p = 0; p < count; ++p) {
      Pattern& pattern = L.song.patterns[p];
      pattern.rows = uint16_t(packed[p].rows);
      pattern.packedSize = uint16_t(packed[p].bytes);
      pattern.cells = static_cast<Cell*>(Allocate(L, std::size_t(packed[p].rows) * channels * sizeof(Cell)));
      if (pattern.cells == nullptr) {
        result = Reject(L, LoadFailure::OutOfMemory, "out of memory");
        break;
      }
      if (packed[p].data != nullptr)
        UnpackPattern(packed[p].data, packed[p].bytes, packed[p].rows, pattern.cells, channels);
    }
  }
  for (uint32_t p = 0; p < count; ++p) std::free(packed[p].data);
  std::free(packed);
  return result;
}

// ------------------------------------------------------------- instruments

void ReadEnvelope(ItEnvelope& e, const uint8_t* b, bool signedValues) {
  e.flags = b[0];
  e.points = b[1] <= 25 ? b[1] : 25;
  e.loopStart = b[2];
  e.loopEnd = b[3];
  e.sustainStart = b[4];
  e.sustainEnd = b[5];
  for (int i = 0; i < 25; ++i) {
    int32_t value = int8_t(b[6 + 3 * i]);
    if (signedValues) {
      value = value < -32 ? -32 : value > 32 ? 32 : value;
    } else {
      value = value < 0 ? 0 : value > 64 ? 64 : value;
    }
    e.value[i] = int8_t(value);
    e.tick[i] = uint16_t(Read16(b + 7 + 3 * i));
  }
  // Ticks never fall back: a point before its predecessor sits on it.
  for (int i = 1; i < e.points; ++i)
    if (e.tick[i] < e.tick[i - 1]) e.tick[i] = e.tick[i - 1];
  if (e.points < 1) e.flags &= uint8_t(~IT_ENVELOPE_ON);
  const int last = e.points > 0 ? e.points - 1 : 0;
  if (e.loopStart > e.loopEnd || e.loopEnd > last) e.flags &= uint8_t(~IT_ENVELOPE_LOOP);
  if (e.sustainStart > e.sustainEnd || e.sustainEnd > last) e.flags &= uint8_t(~IT_ENVELOPE_SUSTAIN);
}

void ReadNoteMap(ItInstrument& in, const uint8_t* b) {
  for (int n = 0; n < 120; ++n) {
    in.noteMap[n][0] = b[2 * n] < 120 ? b[2 * n] : uint8_t(n);
    in.noteMap[n][1] = b[2 * n + 1];
  }
}

// 554 bytes as 2.00 and later write them.
void ReadNewInstrument(ItInstrument& in, const uint8_t* b) {
  in.nna = b[0x11] & 3;
  in.dct = b[0x12] & 3;
  in.dca = b[0x13] <= 2 ? b[0x13] : 0;
  const uint32_t fadeout = Read16(b + 0x14);
  in.fadeout = uint16_t(fadeout > 1024 ? 1024 : fadeout);
  const int32_t pps = int8_t(b[0x16]);
  in.pitchPanSeparation = int8_t(pps < -32 ? -32 : pps > 32 ? 32 : pps);
  in.pitchPanCentre = b[0x17] < 120 ? b[0x17] : 60;
  in.globalVolume = b[0x18] <= 128 ? b[0x18] : 128;
  in.defaultPan = (b[0x19] & 128) ? 128 : (b[0x19] <= 64 ? b[0x19] : 64);
  in.randomVolume = b[0x1A] <= 100 ? b[0x1A] : 100;
  in.randomPan = b[0x1B] <= 64 ? b[0x1B] : 64;
  in.filterCutoff = b[0x3A];
  in.filterResonance = b[0x3B];
  ReadNoteMap(in, b + 0x40);
  ReadEnvelope(in.volume, b + 0x130, false);
  ReadEnvelope(in.panning, b + 0x182, true);
  ReadEnvelope(in.pitch, b + 0x1D4, true);
}

// The layout before 2.00: one volume envelope of node points, no panning
// or pitch envelope, a duplicate note check that cuts.
void ReadOldInstrument(ItInstrument& in, const uint8_t* b) {
  const uint32_t flags = b[0x11];
  in.volume.flags = uint8_t((flags & 1 ? IT_ENVELOPE_ON : 0) | (flags & 2 ? IT_ENVELOPE_LOOP : 0) |
                            (flags & 4 ? IT_ENVELOPE_SUSTAIN : 0));
  in.volume.loopStart = b[0x12];
  in.volume.loopEnd = b[0x13];
  in.volume.sustainStart = b[0x14];
  in.volume.sustainEnd = b[0x15];
  const uint32_t fadeout = 2 * Read16(b + 0x18);
  in.fadeout = uint16_t(fadeout > 1024 ? 1024 : fadeout);
  in.nna = b[0x1A] & 3;
  in.dct = b[0x1B] ? IT_DCT_NOTE : IT_DCT_OFF;
  in.dca = IT_DCA_CUT;
  in.pitchPanCentre = 60;
  in.globalVolume = 128;
  in.defaultPan = 128;
  ReadNoteMap(in, b + 0x40);
  int points = 0;
  for (; points < 25; ++points) {
    const uint8_t* node = b + 0x1F8 + 2 * points;
    if (node[0] == 0xFF) break;
    in.volume.tick[points] = uint16_t(points > 0 && node[0] < in.volume.tick[points - 1] ? in.volume.tick[points - 1] : node[0]);
    in.volume.value[points] = int8_t(node[1] <= 64 ? node[1] : 64);
  }
  in.volume.points = uint8_t(points);
  const int last = points > 0 ? points - 1 : 0;
  if (points < 1) in.volume.flags &= uint8_t(~IT_ENVELOPE_ON);
  if (in.volume.loopStart > in.volume.loopEnd || in.volume.loopEnd > last) in.volume.flags &= uint8_t(~IT_ENVELOPE_LOOP);
  if (in.volume.sustainStart > in.volume.sustainEnd || in.volume.sustainEnd > last)
    in.volume.flags &= uint8_t(~IT_ENVELOPE_SUSTAIN);
}

// --------------------------------------------------------------- samples

// The loop [start, end) made to fit `length`; false when none is left.
bool FitLoop(uint32_t length, uint32_t* start, uint32_t* end) {
  if (*end > length) *end = length;
  return *start < *end;
}

// A Sample record over `values` with the loop given (type 0 none).
Sample* MakeSample(ItLoad& L, const int16_t* values, uint32_t length, uint8_t loopType, uint32_t start,
                   uint32_t end, const uint8_t* header) {
  auto* s = static_cast<Sample*>(Allocate(L, sizeof(Sample) + (std::size_t(length) + 3) * sizeof(int16_t)));
  if (s == nullptr) return nullptr;
  s->length = int32_t(length);
  if (loopType != 0) {
    s->loopStart = int32_t(start);
    s->loopLength = int32_t(end - start);
  } else {
    s->loopLength = int32_t(length);
  }
  s->loopType = loopType;
  s->volume = header[0x13] <= 64 ? header[0x13] : 64;
  s->is16Bit = (header[0x12] & IT_SAMPLE_16BIT) ? 1 : 0;
  const uint32_t pan = header[0x2F] & 127;
  s->panning = uint8_t(pan >= 64 ? 255 : pan * 4);
  std::memcpy(s->data, values, std::size_t(length) * sizeof(int16_t));
  const uint32_t guardAt = uint32_t(s->loopStart + s->loopLength);
  if (loopType == 1) s->data[guardAt] = s->data[start];
  if (loopType == 2) s->data[guardAt] = s->data[end - 1];
  return s;
}

// Reads the sample data at `offset` as 16-bit values (both channels of a
// stereo sample averaged); false when memory ran out.
bool ReadSampleValues(ItLoad& L, const uint8_t* header, uint32_t length, int16_t* values) {
  const uint32_t flags = header[0x12];
  const uint32_t convert = header[0x2E];
  const bool sixteen = (flags & IT_SAMPLE_16BIT) != 0;
  const bool stereo = (flags & IT_SAMPLE_STEREO) != 0;
  const bool compressed = (flags & IT_SAMPLE_COMPRESSED) != 0;
  const uint32_t offset = Read32(header + 0x48);
  const int channels = stereo ? 2 : 1;
  auto* channel = static_cast<int16_t*>(std::malloc(std::size_t(length) * sizeof(int16_t) + 2));
  auto* block = static_cast<uint8_t*>(compressed ? std::malloc(65536) : nullptr);
  if (channel == nullptr || (compressed && block == nullptr)) {
    std::free(channel);
    std::free(block);
    return false;
  }
  uint32_t at = offset;
  for (int c = 0; c < channels; ++c) {
    if (compressed) {
      const uint32_t perBlock = ItBlockSamples(sixteen);
      for (uint32_t done = 0; done < length;) {
        uint8_t word[2];
        ReadAt(L, at, word, 2);
        const uint32_t bytes = Read16(word);
        ReadAt(L, at + 2, block, bytes);
        at += 2 + bytes;
        const uint32_t n = length - done < perBlock ? length - done : perBlock;
        DecodeItBlock(block, bytes, sixteen, (convert & 4) != 0, channel + done, n);
        done += n;
      }
    } else {
      const uint32_t size = sixteen ? 2 : 1;
      uint8_t chunk[4096];
      for (uint32_t done = 0; done < length;) {
        const uint32_t n = (length - done) * size < sizeof chunk ? length - done : uint32_t(sizeof chunk) / size;
        ReadAt(L, at, chunk, n * size);
        at += n * size;
        for (uint32_t k = 0; k < n; ++k) {
          uint32_t v = sixteen ? Read16(chunk + 2 * k) : uint32_t(chunk[k]) << 8;
          if ((convert & 1) == 0) v ^= 0x8000;  // unsigned data
          channel[done + k] = int16_t(uint16_t(v));
        }
        done += n;
      }
    }
    for (uint32_t k = 0; k < length; ++k)
      values[k] = c == 0 ? channel[k] : int16_t((int32_t(values[k]) + channel[k]) >> 1);
  }
  std::free(channel);
  std::free(block);
  return true;
}

int LoadSample(ItLoad& L, uint32_t index, uint32_t offset) {
  uint8_t h[80];
  ReadAt(L, offset, h, sizeof h);
  ItSample& out = L.it->samples[index];
  out.flags = h[0x12];
  out.globalVolume = h[0x11] <= 64 ? h[0x11] : 64;
  out.volume = h[0x13] <= 64 ? h[0x13] : 64;
  out.defaultPan = uint8_t((h[0x2F] & 128) | ((h[0x2F] & 127) <= 64 ? (h[0x2F] & 127) : 64));
  const uint32_t speed = Read32(h + 0x3C);
  out.c5Speed = speed == 0 ? 8363 : speed > 9999999 ? 9999999 : speed;
  out.vibratoSpeed = h[0x4C] <= 64 ? h[0x4C] : 64;
  out.vibratoDepth = h[0x4D] <= 32 ? h[0x4D] : 32;
  out.vibratoRate = h[0x4E];
  out.vibratoType = h[0x4F] & 3;
  uint32_t length = Read32(h + 0x30);
  if (std::memcmp(h, "IMPS", 4) != 0 || (out.flags & IT_SAMPLE_DATA) == 0) length = 0;
  if (length > kMaxSampleLength)
    return Reject(L, LoadFailure::BeyondLimits, "sample %ld holds %ld sample points (at most 67108864)", index + 1,
                  length);
  // No more points than the image can hold: raw data byte for byte,
  // compressed data one bit a point at the least. What is cut off would
  // read as zeros.
  const bool compressed = (out.flags & IT_SAMPLE_COMPRESSED) != 0;
  const uint64_t at = Read32(h + 0x48);
  const uint64_t available = at < L.imageBytes ? L.imageBytes - at : 0;
  const uint64_t perPoint = uint64_t{(out.flags & IT_SAMPLE_16BIT) ? 2u : 1u} * ((out.flags & IT_SAMPLE_STEREO) ? 2u : 1u);
  const uint64_t fits = compressed ? available * 8 / ((out.flags & IT_SAMPLE_STEREO) ? 2u : 1u) : available / perPoint;
  if (length > fits) {
    L.report.truncated = true;
    length = uint32_t(fits);
  }
  // Samples may share their data; all of them together stay within a
  // bound of the image's size.
  L.decodedPoints += length;
  if (L.decodedPoints > 16 * L.imageBytes + (1u << 20))
    return Reject(L, LoadFailure::BeyondLimits, "the samples decode to more than 16 points per byte of the file");
  if (length == 0) {
    out.looped = nullptr;
    return 1;
  }
  auto* values = static_cast<int16_t*>(std::malloc(std::size_t(length) * sizeof(int16_t)));
  if (values == nullptr || !ReadSampleValues(L, h, length, values)) {
    std::free(values);
    return Reject(L, LoadFailure::OutOfMemory, "out of memory");
  }
  uint32_t loopStart = Read32(h + 0x34), loopEnd = Read32(h + 0x38);
  uint32_t susStart = Read32(h + 0x40), susEnd = Read32(h + 0x44);
  const bool loop = (out.flags & IT_SAMPLE_LOOP) && FitLoop(length, &loopStart, &loopEnd);
  const bool sustain = (out.flags & IT_SAMPLE_SUSTAIN) && FitLoop(length, &susStart, &susEnd);
  if (!loop) out.flags &= uint8_t(~IT_SAMPLE_LOOP);
  if (!sustain) out.flags &= uint8_t(~IT_SAMPLE_SUSTAIN);
  const uint8_t loopType = loop ? ((out.flags & IT_SAMPLE_PINGPONG) ? 2 : 1) : 0;
  out.looped = MakeSample(L, values, length, loopType, loopStart, loopEnd, h);
  if (out.looped != nullptr && sustain) {
    const uint8_t sustainType = (out.flags & IT_SAMPLE_SUSTAIN_PINGPONG) ? 2 : 1;
    out.sustained = MakeSample(L, values, length, sustainType, susStart, susEnd, h);
  }
  // The name as stored (its first 22 of 26 bytes; the queries make it text).
  if (out.looped != nullptr) std::memcpy(out.looped->name, h + 0x14, sizeof out.looped->name);
  if (out.sustained != nullptr) std::memcpy(out.sustained->name, h + 0x14, sizeof out.sustained->name);
  std::free(values);
  if (out.looped == nullptr || (sustain && out.sustained == nullptr))
    return Reject(L, LoadFailure::OutOfMemory, "out of memory");
  return 1;
}

// ----------------------------------------------------------- the message

int LoadMessage(ItLoad& L, const uint8_t* header) {
  if ((Read16(header + 0x2E) & 1) == 0) return 1;
  const uint32_t length = Read16(header + 0x36);
  const uint32_t offset = Read32(header + 0x38);
  if (length == 0 || offset >= L.imageBytes) return 1;
  char* text = static_cast<char*>(Allocate(L, length + 1));
  if (text == nullptr) return Reject(L, LoadFailure::OutOfMemory, "out of memory");
  ReadAt(L, offset, text, length);
  // Lines end with a carriage return; the text with a zero.
  uint32_t n = 0;
  for (uint32_t i = 0; i < length && text[i] != 0; ++i) {
    const uint8_t c = uint8_t(text[i]);
    if (c == '\r') {
      text[n++] = '\n';
      if (i + 1 < length && text[i + 1] == '\n') ++i;
    } else {
      text[n++] = c >= 32 && c < 127 ? char(c) : (c == '\n' ? '\n' : '?');
    }
  }
  text[n] = 0;
  L.it->message = text;
  return 1;
}

// ------------------------------------------------------- MIDI macros

// What a macro text does to the filter: "F0F000z" (z the value) sets the
// cutoff, "F0F001z" the resonance; a fixed value in place of z stands for
// itself. Others are MIDI messages the player does not send.
void ReadMacro(const char* text, uint8_t* kind, uint8_t* value) {
  char clean[33] = {};
  int n = 0;
  for (int i = 0; i < 32 && text[i] != 0; ++i)
    if (text[i] != ' ') clean[n++] = char(text[i] >= 'a' && text[i] <= 'z' ? text[i] - 32 : text[i]);
  *kind = 0xFF;
  if (value != nullptr) *value = 0;
  if (n < 7 || std::memcmp(clean, "F0F00", 5) != 0 || (clean[5] != '0' && clean[5] != '1')) return;
  *kind = uint8_t(clean[5] - '0');
  if (value == nullptr) return;
  auto hex = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1; };
  const int high = hex(clean[6]), low = n > 7 ? hex(clean[7]) : -1;
  if (high >= 0 && low >= 0) *value = uint8_t(((high << 4) | low) & 127);
}

void SetDefaultMacros(ItModule& it) {
  std::memset(it.parameteredMacro, 0xFF, sizeof it.parameteredMacro);
  it.parameteredMacro[0] = 0;  // SF0: Z00 ... Z7F set the cutoff
  // Z80 ... Z8F set the resonance 0, 8, ... 120; the rest do nothing.
  for (int z = 0; z < 128; ++z) {
    it.fixedMacro[z][0] = z < 16 ? 1 : 0xFF;
    it.fixedMacro[z][1] = uint8_t(z < 16 ? z * 8 : 0);
  }
}

void ReadMidiConfiguration(ItLoad& L, uint32_t offset) {
  char config[kMidiConfigBytes];
  ReadAt(L, offset, config, kMidiConfigBytes);
  for (int i = 0; i < 16; ++i) ReadMacro(config + 288 + 32 * i, &L.it->parameteredMacro[i], nullptr);
  for (int z = 0; z < 128; ++z) ReadMacro(config + 800 + 32 * z, &L.it->fixedMacro[z][0], &L.it->fixedMacro[z][1]);
}

// ------------------------------------------------------------ the texts

// "Impulse Tracker 2.14" from a version word 0x0214.
void AppendVersion(TextBuffer& out, uint32_t version) {
  AppendHex(out, (version >> 8) & 15, 1);
  AppendText(out, ".");
  AppendHex(out, version & 0xFF, 2);
}

// The format's name and the tracker's: Impulse Tracker writes its own
// version; other trackers that write IT say which version they are
// compatible with.
void NameItFormat(const ItModule& it, char (&formatName)[48], char (&tracker)[20]) {
  TextBuffer format{formatName, sizeof formatName, 0};
  char trackerText[21];
  TextBuffer maker{trackerText, sizeof trackerText, 0};
  AppendText(format, "Impulse Tracker ");
  const uint32_t kind = it.createdWith >> 12;
  if (kind == 0) {
    AppendVersion(format, it.createdWith);
    AppendText(maker, "Impulse Tracker ");
    AppendVersion(maker, it.createdWith);
  } else {
    AppendVersion(format, it.compatibleWith);
    AppendText(maker, kind == 1 ? "Schism Tracker" : kind == 5 ? "OpenMPT" : "unknown");
  }
  FinishText(format);
  FinishText(maker);
  std::memset(tracker, 0, sizeof tracker);
  std::memcpy(tracker, trackerText, std::strlen(trackerText) < sizeof tracker ? std::strlen(trackerText) : sizeof tracker);
}

// ------------------------------------------------------------- the load

int LoadIt(Song& song, ModuleSource& source, SongHeap* heap, LoadReport& report) {
  report.failure = LoadFailure::None;
  report.message[0] = 0;
  report.heapBytes = 0;
  report.storedPatterns = 0;
  report.truncated = false;
  ItLoad L{song, source, heap, report, 0, nullptr, 0};
  DetachSong(song);
  song.extraVoices = 0;
  song.formatData = nullptr;
  song.formatState = nullptr;
  song.formatStateBytes = 0;
  song.message = nullptr;
  report.formatName[0] = 0;
  report.idText = false;
  OpenSource(source);
  if (!IsSourceOpen(source))
    return Reject(L, LoadFailure::CannotRead, LastOpenWasDirectory() ? "is a directory" : "cannot be opened");
  L.imageBytes = MeasureSourceImage(source);
  uint8_t h[kHeaderBytes];
  ReadAt(L, 0, h, sizeof h);
  if (SourceReadFailed(source)) return Reject(L, LoadFailure::CannotRead, "cannot be read");
  if (std::memcmp(h, "IMPM", 4) != 0) return Reject(L, LoadFailure::NotModule, "not an IT module");
  if (L.imageBytes < kHeaderBytes) return Reject(L, LoadFailure::Truncated, "the IT header is cut short");
  const uint32_t orderCount = Read16(h + 0x20);
  const uint32_t instrumentCount = Read16(h + 0x22);
  const uint32_t sampleCount = Read16(h + 0x24);
  const uint32_t patternCount = Read16(h + 0x26);
  const uint16_t flags = uint16_t(Read16(h + 0x2C));
  const uint16_t special = uint16_t(Read16(h + 0x2E));
  if (orderCount > 256) return Reject(L, LoadFailure::BeyondLimits, "%ld orders (at most 256)", orderCount);
  if (instrumentCount > kMaxItems)
    return Reject(L, LoadFailure::BeyondLimits, "%ld instruments (at most 255)", instrumentCount);
  if (sampleCount > kMaxItems) return Reject(L, LoadFailure::BeyondLimits, "%ld samples (at most 255)", sampleCount);
  if (patternCount > kMaxPatterns)
    return Reject(L, LoadFailure::BeyondLimits, "%ld patterns (at most 240)", patternCount);

  // Orders and the offset tables.
  uint8_t rawOrders[256];
  ReadAt(L, kHeaderBytes, rawOrders, orderCount);
  uint32_t tables[3 * kMaxItems];
  uint8_t raw[4 * 3 * kMaxItems];
  const uint32_t tableCount = instrumentCount + sampleCount + patternCount;
  ReadAt(L, kHeaderBytes + orderCount, raw, 4 * tableCount);
  for (uint32_t i = 0; i < tableCount; ++i) tables[i] = Read32(raw + 4 * i);
  const uint32_t* instrumentAt = tables;
  const uint32_t* sampleAt = tables + instrumentCount;
  const uint32_t* patternAt = tables + instrumentCount + sampleCount;

  uint8_t orderTable[256] = {};
  uint8_t songOrder[256] = {};
  uint32_t songLength = 0;
  for (uint32_t i = 0; i < orderCount; ++i) {
    songOrder[i] = uint8_t(songLength);
    if (rawOrders[i] == 255) break;
    if (rawOrders[i] == 254) continue;
    orderTable[songLength++] = rawOrders[i];
  }
  if (songLength == 0) return Reject(L, LoadFailure::NotModule, "no orders to play");
  uint32_t patterns = patternCount;
  for (uint32_t i = 0; i < songLength; ++i)
    if (orderTable[i] >= patterns) patterns = orderTable[i] + 1u;  // beyond the file's: blank

  // The main block: voices, channels (64, fewer used), patterns, the
  // instruments' view, the IT records and the playing state.
  ItModule* it = static_cast<ItModule*>(Allocate(L, sizeof(ItModule)));
  auto* state = static_cast<ItPlayState*>(Allocate(L, sizeof(ItPlayState)));
  song.voices = static_cast<Voice*>(Allocate(L, sizeof(Voice) * kItVoiceLimit));
  song.channels = static_cast<Channel*>(Allocate(L, sizeof(Channel) * 64));
  song.patterns = static_cast<Pattern*>(Allocate(L, sizeof(Pattern) * patterns));
  const bool instrumentMode = (flags & IT_INSTRUMENTS) != 0 && instrumentCount > 0;
  const uint32_t viewCount = instrumentMode ? instrumentCount : sampleCount;
  song.instruments = static_cast<Instrument*>(Allocate(L, sizeof(Instrument) * (viewCount + 1)));
  void* passes = Allocate(L, SongPassBytes(uint16_t(songLength)));
  if (it == nullptr || state == nullptr || song.voices == nullptr || song.channels == nullptr ||
      song.patterns == nullptr || song.instruments == nullptr || passes == nullptr)
    return Reject(L, LoadFailure::OutOfMemory, "out of memory");
  L.it = it;
  it->instruments = static_cast<ItInstrument*>(Allocate(L, sizeof(ItInstrument) * (instrumentCount + 1)));
  it->samples = static_cast<ItSample*>(Allocate(L, sizeof(ItSample) * (sampleCount + 1)));
  if (it->instruments == nullptr || it->samples == nullptr) return Reject(L, LoadFailure::OutOfMemory, "out of memory");

  it->flags = flags;
  it->special = special;
  it->createdWith = uint16_t(Read16(h + 0x28));
  it->compatibleWith = uint16_t(Read16(h + 0x2A));
  it->globalVolume = h[0x30] <= 128 ? h[0x30] : 128;
  it->mixVolume = h[0x31] <= 128 ? h[0x31] : 128;
  it->separation = h[0x34] <= 128 ? h[0x34] : 128;
  it->pitchWheelDepth = h[0x35];
  std::memcpy(it->channelPan, h + 0x40, 64);
  for (int c = 0; c < 64; ++c) it->channelVolume[c] = h[0x80 + c] <= 64 ? h[0x80 + c] : 64;
  std::memcpy(it->songOrder, songOrder, sizeof songOrder);
  it->numInstruments = uint16_t(instrumentMode ? instrumentCount : 0);
  it->numSamples = uint16_t(sampleCount);
  SetDefaultMacros(*it);

  // After the tables: the edit history, then the embedded MIDI configuration.
  uint32_t after = kHeaderBytes + orderCount + 4 * tableCount;
  if (special & 2) {
    uint8_t word[2];
    ReadAt(L, after, word, 2);
    after += 2 + 8 * Read16(word);
  }
  if ((special & 8) || (flags & 128)) ReadMidiConfiguration(L, after);
  if (!LoadMessage(L, h)) return 0;

  for (uint32_t i = 0; i < instrumentCount && instrumentMode; ++i) {
    uint8_t b[554];
    ReadAt(L, instrumentAt[i], b, sizeof b);
    if (std::memcmp(b, "IMPI", 4) != 0) {
      // Not an instrument: it plays nothing.
      continue;
    }
    if (it->compatibleWith < 0x200) {
      ReadOldInstrument(it->instruments[i], b);
    } else {
      ReadNewInstrument(it->instruments[i], b);
    }
    std::memcpy(song.instruments[i].name, b + 0x20, sizeof song.instruments[i].name);
  }
  for (uint32_t i = 0; i < sampleCount; ++i)
    if (!LoadSample(L, i, sampleAt[i])) return 0;
  if (!LoadPatterns(L, patternAt, patternCount)) return 0;
  for (uint32_t p = patternCount; p < patterns; ++p) {
    song.patterns[p].rows = 64;
    song.patterns[p].cells = static_cast<Cell*>(Allocate(L, std::size_t(64) * song.numChannels * sizeof(Cell)));
    if (song.patterns[p].cells == nullptr) return Reject(L, LoadFailure::OutOfMemory, "out of memory");
  }
  if (SourceReadFailed(source)) return Reject(L, LoadFailure::CannotRead, "cannot be read");

  // The XM-shaped view the queries read: per instrument (sample mode: per
  // sample) up to 16 of the samples it plays.
  for (uint32_t i = 0; i < viewCount; ++i) {
    Instrument& view = song.instruments[i];
    if (!instrumentMode) {
      view.samples[0] = it->samples[i].looped;
      if (view.samples[0] != nullptr) std::memcpy(view.name, view.samples[0]->name, sizeof view.name);
      continue;
    }
    uint8_t slots[256];
    std::memset(slots, 0xFF, sizeof slots);
    int used = 0;
    for (int n = 0; n < 120; ++n) {
      const uint32_t number = it->instruments[i].noteMap[n][1];
      if (number == 0 || number > sampleCount || it->samples[number - 1].looped == nullptr) continue;
      if (slots[number] == 0xFF && used < 16) {
        slots[number] = uint8_t(used);
        view.samples[used++] = it->samples[number - 1].looped;
      }
      if (n < 96 && slots[number] != 0xFF) view.keymap[n] = slots[number];
    }
    view.fadeout = it->instruments[i].fadeout;
  }

  std::memset(song.title, 0, sizeof song.title);
  for (int i = 0, n = 0; i < 26 && n < 20 && h[4 + i] != 0; ++i)
    if (h[4 + i] >= 32 && h[4 + i] < 127) song.title[n++] = char(h[4 + i]);
  song.songLength = uint16_t(songLength);
  song.restartPosition = 0;
  song.numPatterns = uint16_t(patterns);
  song.numInstruments = uint16_t(viewCount);
  song.flags = (flags & IT_LINEAR_SLIDES) ? 1 : 0;
  song.defaultTempo = h[0x32] != 0 ? h[0x32] : 6;
  song.defaultBpm = h[0x33] >= 32 ? h[0x33] : 125;
  std::memcpy(song.orderTable, orderTable, sizeof orderTable);
  song.extraVoices = kItVoiceLimit - 2 * song.numChannels;
  song.formatData = it;
  song.formatState = state;
  song.formatStateBytes = sizeof(ItPlayState);
  song.rules = &kItRules;
  AttachSongPasses(song, passes);
  report.storedPatterns = patternCount;
  report.idText = true;
  NameItFormat(*it, report.formatName, song.tracker);
  song.message = it->message;
  StartItSong(song);
  return 1;
}

// "C-5 01 v64 A0F" as IT's pattern editor lays a cell out: "..." for no
// note, "===" note off, "^^^" note cut, "~~~" fade; ".." no instrument; the
// volume column as its kind's letter and value (v volume, p panning, a/b
// fine volume up/down, c/d volume slide up/down, e/f pitch down/up, g
// tone portamento, h vibrato), "..." for none; ".00" for no command.
std::size_t FormatItCell(const Cell& cell, char* text, std::size_t size) {
  TextBuffer out{text, size, 0};
  if (cell.note == 255) {
    AppendText(out, "===");
  } else if (cell.note == 254) {
    AppendText(out, "^^^");
  } else if (cell.note >= 121) {
    AppendText(out, "~~~");
  } else {
    AppendNoteName(out, cell.note, 0);
  }
  AppendText(out, " ");
  if (cell.instrument == 0) {
    AppendText(out, "..");
  } else {
    const char digits[3] = {char('0' + cell.instrument / 10 % 10), char('0' + cell.instrument % 10), 0};
    AppendText(out, cell.instrument >= 100 ? "??" : digits);
  }
  AppendText(out, " ");
  if (cell.volume == 0) {
    AppendText(out, "...");
  } else {
    const uint32_t v = cell.volume - 1u;
    struct Range {
      uint32_t first, last;
      char letter;
    };
    static const Range kRanges[] = {{0, 64, 'v'},     {65, 74, 'a'},    {75, 84, 'b'},    {85, 94, 'c'},
                                    {95, 104, 'd'},   {105, 114, 'e'},  {115, 124, 'f'},  {128, 192, 'p'},
                                    {193, 202, 'g'},  {203, 212, 'h'}};
    char kind[2] = {'?', 0};
    uint32_t value = 0;
    for (const Range& r : kRanges)
      if (v >= r.first && v <= r.last) {
        kind[0] = r.letter;
        value = v - r.first;
      }
    AppendText(out, kind);
    const char digits[3] = {char('0' + value / 10 % 10), char('0' + value % 10), 0};
    AppendText(out, digits);
  }
  AppendText(out, " ");
  if (cell.effect == 0) {
    AppendText(out, ".");
  } else {
    const char letter[2] = {char('A' + cell.effect - 1), 0};
    AppendText(out, letter);
  }
  AppendHex(out, cell.param, 2);
  return FinishText(out);
}

}  // namespace

const ModuleFormat kItFormat = {MGM_FORMAT_IT, "it", ProbeIt, LoadIt, &kItRules, FormatItCell};

}  // namespace mgm
