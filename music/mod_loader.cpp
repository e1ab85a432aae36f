// ProTracker MOD and its relatives as one of the player's formats: the tags
// that name them, the 15-sample Soundtracker modules told apart by the sense
// their bytes make, the loader and ProTracker's cell notation.
//
// Notes on what is read:
// - 31 samples with a tag at 1080: M.K., M!K!, M&K!, FLT4, 4CHN (4
//   channels), 6CHN, 8CHN, FLT8, OCTA, CD81 (8), xCHN (1 ... 9), xxCH and
//   xxCN (10 ... 32, and 01 ... 09). FLT8 (Startrekker) stores each 8-channel
//   pattern as two 4-channel halves, and its order table counts halves.
// - Without a tag, a 15-sample Soundtracker module (header of 600 bytes),
//   taken only when its texts are text, its numbers are in range and its
//   first pattern holds Soundtracker's notes and sample numbers.
// - Patterns: as many as the highest entry of all 128 orders names (as
//   ProTracker counts them), unless the image has no room for them and the
//   song's own orders need fewer. Periods become notes as ProTracker finds
//   them: the first note of the finetune-0 table at or below the period.
// - Samples: signed 8-bit, lengths and loops in words (a Soundtracker
//   module's loop start in bytes); a loop of one word or less is none, a
//   loop past the end is cut to it (or, when only a loop start counted in
//   bytes makes it fit, taken so); volumes above 64 are 64.
// - A file cut short loads: what is missing reads as zeros (silence), and
//   LoadReport.truncated says so.
#include <cstring>

#include "mgm.h"
#include "music/amiga_periods.h"
#include "music/cell_notation.h"
#include "music/format_rules.h"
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

constexpr int kRows = 64;
// The stored note of a period: table note n is cell note 25 + n, so that
// ProTracker's C-2 (period 428, 8287 Hz) is XM's C-4.
constexpr int kNoteOffset = 25;

// The layout a header names.
struct ModLayout {
  int samples;           // 31, or 15 for Soundtracker
  int channels;          // 1 ... 32
  bool halves;           // FLT8: two 4-channel halves per pattern
  uint32_t headerBytes;  // 1084 or 600
  char tag[5];           // "" for Soundtracker
};

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// The channels a tag at 1080 names; 0 for none.
int TagChannels(const uint8_t* t, bool* halves) {
  *halves = false;
  auto is = [&](const char* text) { return std::memcmp(t, text, 4) == 0; };
  if (is("M.K.") || is("M!K!") || is("M&K!") || is("FLT4") || is("4CHN")) return 4;
  if (is("FLT8")) {
    *halves = true;
    return 8;
  }
  if (is("OCTA") || is("CD81")) return 8;
  if (IsDigit(t[0]) && t[0] != '0' && std::memcmp(t + 1, "CHN", 3) == 0) return t[0] - '0';
  if (IsDigit(t[0]) && IsDigit(t[1]) && (std::memcmp(t + 2, "CH", 2) == 0 || std::memcmp(t + 2, "CN", 2) == 0)) {
    const int n = 10 * (t[0] - '0') + (t[1] - '0');
    return n >= 1 && n <= 32 ? n : 0;
  }
  return 0;
}

uint32_t Read16Be(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }

bool IsTextByte(uint8_t c) { return c == 0 || (c >= 32 && c < 127); }

// A 15-sample module: nothing but sense tells it from other data, so every
// field must make it. `head` holds `headBytes` bytes of an image of `size`.
bool LooksLikeSoundtracker(const uint8_t* head, std::size_t headBytes, uint64_t size) {
  if (size < 600 + 1024 || headBytes < 600) return false;
  for (int i = 0; i < 20; ++i)
    if (!IsTextByte(head[i])) return false;
  uint64_t sampleBytes = 0;
  for (int s = 0; s < 15; ++s) {
    const uint8_t* h = head + 20 + 30 * s;
    for (int i = 0; i < 22; ++i)
      if (!IsTextByte(h[i])) return false;
    if (h[24] > 15 || h[25] > 64) return false;
    sampleBytes += 2 * uint64_t{Read16Be(h + 22)};
  }
  const uint32_t songLength = head[470];
  if (songLength == 0 || songLength > 128) return false;
  uint32_t highest = 0;
  for (int i = 0; i < 128; ++i) {
    if (head[472 + i] >= 64) return false;
    if (head[472 + i] > highest) highest = head[472 + i];
  }
  // The patterns must be there; the samples may be cut short, not absent.
  const uint64_t patternEnd = 600 + 1024 * (uint64_t{highest} + 1);
  if (patternEnd > size || (sampleBytes > 0 && patternEnd >= size)) return false;
  if (size > patternEnd + sampleBytes + 65536) return false;
  // The first pattern's cells: a note of the table or none, a sample 0 ... 15.
  const std::size_t cells = headBytes;
  for (std::size_t at = 600; at + 4 <= cells; at += 4) {
    const uint8_t* c = head + at;
    const uint32_t period = (uint32_t(c[0] & 15) << 8) | c[1];
    if ((c[0] & 0xF0) != 0 || (period != 0 && (period < 54 || period > 1814))) return false;
  }
  return true;
}

// `head` holds `headBytes` (at most kProbeBytes) of an image of `size`.
bool ReadLayout(const uint8_t* head, std::size_t headBytes, uint64_t size, ModLayout* layout) {
  bool halves = false;
  const int channels = headBytes >= 1084 ? TagChannels(head + 1080, &halves) : 0;
  if (channels != 0) {
    *layout = ModLayout{31, channels, halves, 1084, {}};
    std::memcpy(layout->tag, head + 1080, 4);
    return true;
  }
  if (!LooksLikeSoundtracker(head, headBytes, size)) return false;
  *layout = ModLayout{15, 4, false, 600, {}};
  return true;
}

bool ProbeMod(const uint8_t* head, std::size_t size) {
  ModLayout layout{};
  return head != nullptr && ReadLayout(head, size < kProbeBytes ? size : kProbeBytes, size, &layout);
}

// One load, as the XM loader's.
struct ModLoad {
  Song& song;
  ModuleSource& source;
  SongHeap* heap;
  LoadReport& report;
};

int Reject(ModLoad& L, LoadFailure kind, const char* format, long long a = 0) {
  L.report.failure = kind;
  FormatLoadReason(L.report.message, format, {a, 0, 0});
  DetachSong(L.song);
  return 0;
}

void* Allocate(ModLoad& L, std::size_t bytes) {
  void* block = AllocateFromSongHeap(L.heap, bytes);
  if (block != nullptr) L.report.heapBytes += bytes;
  return block;
}

std::size_t AlignUp(std::size_t n) {
  const std::size_t a = alignof(std::max_align_t);
  return (n + a - 1) / a * a;
}

// Reads `count` bytes; those past the image's end read as zeros and mark
// the load as cut short.
void ReadPart(ModLoad& L, void* destination, int32_t count, uint64_t imageBytes) {
  std::memset(destination, 0, std::size_t(count));
  if (uint64_t{L.source.position} + uint64_t(count) > imageBytes) L.report.truncated = true;
  ReadSource(L.source, destination, count);
}

Cell CellOf(const uint8_t* b, int samples) {
  const uint32_t period = (uint32_t(b[0] & 15) << 8) | b[1];
  const uint32_t sample = (b[0] & 0xF0u) | (b[2] >> 4);
  Cell c{};
  c.note = period != 0 ? uint8_t(kNoteOffset + AmigaNoteAtOrBelow(int32_t(period), 0)) : 0;
  c.instrument = sample <= uint32_t(samples) ? uint8_t(sample) : 0;
  c.effect = b[2] & 15;
  c.param = b[3];
  return c;
}

int LoadPatterns(ModLoad& L, const ModLayout& layout, uint32_t stored, uint64_t imageBytes) {
  const int channels = layout.channels;
  // A stored pattern (an FLT8 half) holds 64 rows of `width` cells.
  const int width = layout.halves ? 4 : channels;
  const uint32_t patterns = layout.halves ? (stored + 1) / 2 : stored;
  uint8_t row[32 * 4];
  for (uint32_t p = 0; p < patterns; ++p) {
    Pattern& pattern = L.song.patterns[p];
    pattern.rows = kRows;
    pattern.packedSize = uint16_t(kRows * width * 4 * (layout.halves ? 2 : 1));
    pattern.cells = static_cast<Cell*>(Allocate(L, std::size_t(kRows) * channels * sizeof(Cell)));
    if (pattern.cells == nullptr) return Reject(L, LoadFailure::OutOfMemory, "out of memory");
    for (int half = 0; half < (layout.halves ? 2 : 1); ++half) {
      for (int r = 0; r < kRows; ++r) {
        ReadPart(L, row, 4 * width, imageBytes);
        for (int c = 0; c < width; ++c)
          pattern.cells[r * channels + half * 4 + c] = CellOf(row + 4 * c, layout.samples);
      }
    }
  }
  return 1;
}

// The sample's loop in bytes, made to fit.
void FitLoop(Sample& s, uint32_t loopStart, uint32_t loopLength, bool startInBytes) {
  const uint32_t length = uint32_t(s.length);
  if (!startInBytes) loopStart *= 2;
  loopLength *= 2;
  if (loopLength <= 2 || length == 0) {
    s.loopType = 0;
    s.loopStart = 0;
    s.loopLength = s.length;
    return;
  }
  // Some files count the loop start in bytes where ProTracker counts words.
  if (!startInBytes && uint64_t{loopStart} + loopLength > length && loopStart / 2 + uint64_t{loopLength} <= length)
    loopStart /= 2;
  if (loopStart >= length) loopStart = 0;
  if (uint64_t{loopStart} + loopLength > length) loopLength = length - loopStart;
  s.loopType = loopLength > 2 ? 1 : 0;
  s.loopStart = s.loopType != 0 ? int32_t(loopStart) : 0;
  s.loopLength = s.loopType != 0 ? int32_t(loopLength) : s.length;
}

int LoadSamples(ModLoad& L, const ModLayout& layout, const uint8_t* header, uint64_t imageBytes) {
  uint8_t chunk[4096];
  for (int i = 0; i < layout.samples; ++i) {
    const uint8_t* h = header + 20 + 30 * i;
    // The sample's name is its instrument's too.
    std::memcpy(L.song.instruments[i].name, h, sizeof L.song.instruments[i].name);
    const int32_t length = int32_t(2 * Read16Be(h + 22));
    if (length == 0) continue;
    // Where its data ends, as the headers say.
    L.report.announcedBytes += uint64_t(length);
    if (L.report.announcedBytes > imageBytes && L.report.firstCutPattern == 0 && L.report.firstCutInstrument == 0)
      L.report.firstCutInstrument = uint32_t(i + 1);
    auto* s = static_cast<Sample*>(Allocate(L, sizeof(Sample) + (std::size_t(length) + 3) * 2));
    if (s == nullptr) return Reject(L, LoadFailure::OutOfMemory, "out of memory");
    std::memset(s, 0, sizeof(Sample));
    std::memcpy(s->name, h, sizeof s->name);
    s->length = length;
    s->volume = h[25] > 64 ? 64 : h[25];
    s->finetune = int8_t((h[24] & 15) >= 8 ? (h[24] & 15) - 16 : (h[24] & 15));
    s->panning = 128;
    FitLoop(*s, Read16Be(h + 26), Read16Be(h + 28), layout.samples == 15);
    for (int32_t done = 0; done < length;) {
      const int32_t n = length - done < int32_t(sizeof chunk) ? length - done : int32_t(sizeof chunk);
      ReadPart(L, chunk, n, imageBytes);
      for (int32_t k = 0; k < n; ++k) s->data[done + k] = int16_t(uint16_t(chunk[k] << 8));
      done += n;
    }
    s->data[length] = 0;
    s->data[length + 1] = 0;
    s->data[length + 2] = 0;
    if (s->loopType == 1) s->data[s->loopStart + s->loopLength] = s->data[s->loopStart];
    L.song.instruments[i].samples[0] = s;
  }
  return 1;
}

// "ProTracker MOD (M.K.)", or Soundtracker's for a 15-sample module.
void NameFormat(const ModLayout& layout, char (&name)[48]) {
  TextBuffer out{name, sizeof name, 0};
  if (layout.samples == 15) {
    AppendText(out, "Soundtracker MOD (15 samples)");
  } else {
    AppendText(out, "ProTracker MOD (");
    for (int i = 0; i < 4; ++i) {
      const char c[2] = {layout.tag[i] >= 32 && layout.tag[i] < 127 ? layout.tag[i] : '?', 0};
      AppendText(out, c);
    }
    AppendText(out, ")");
  }
  FinishText(out);
}

int LoadMod(Song& song, ModuleSource& source, SongHeap* heap, LoadReport& report) {
  report.failure = LoadFailure::None;
  report.message[0] = 0;
  report.heapBytes = 0;
  report.storedPatterns = 0;
  report.cutPattern = 0;
  report.truncated = false;
  report.imageBytes = report.announcedBytes = 0;
  report.firstCutPattern = report.firstCutInstrument = 0;
  report.formatName[0] = 0;
  // A MOD carries no ID text to miss: its refusals are told as they are.
  report.idText = true;
  ModLoad L{song, source, heap, report};
  DetachSong(song);
  OpenSource(source);
  if (!IsSourceOpen(source))
    return Reject(L, LoadFailure::CannotRead, LastOpenWasDirectory() ? "is a directory" : "cannot be opened");
  uint8_t header[1084];
  std::memset(header, 0, sizeof header);
  ReadSource(source, header, sizeof header);
  const uint64_t imageBytes = MeasureSourceImage(source);
  if (SourceReadFailed(source)) return Reject(L, LoadFailure::CannotRead, "cannot be read");
  ModLayout layout{};
  if (!ReadLayout(header, imageBytes < sizeof header ? std::size_t(imageBytes) : sizeof header, imageBytes, &layout))
    return Reject(L, LoadFailure::NotModule, "not a MOD module");
  const uint8_t* tail = header + 20 + 30 * layout.samples;  // song length, restart, orders
  uint32_t songLength = tail[0];
  if (songLength == 0) return Reject(L, LoadFailure::NotModule, "song length 0 (1 ... 128 allowed)");
  if (songLength > 128) songLength = 128;
  const uint8_t* orders = tail + 2;
  uint32_t highestOfAll = 0, highestOfSong = 0;
  for (uint32_t i = 0; i < 128; ++i) {
    if (orders[i] > highestOfAll) highestOfAll = orders[i];
    if (i < songLength && orders[i] > highestOfSong) highestOfSong = orders[i];
  }
  if (highestOfSong >= 128) return Reject(L, LoadFailure::BeyondLimits, "pattern %ld in the order table (at most 127)", highestOfSong);
  const uint64_t storedBytes = uint64_t(kRows) * 4 * (layout.halves ? 4 : layout.channels);
  uint32_t stored = highestOfAll < 128 ? highestOfAll + 1 : highestOfSong + 1;
  if (layout.headerBytes + stored * storedBytes > imageBytes) stored = highestOfSong + 1;
  if (layout.halves) stored = (stored + 1) & ~1u;

  const int channels = layout.channels;
  const uint32_t patterns = layout.halves ? stored / 2 : stored;
  const std::size_t channelsAt = AlignUp(2 * channels * sizeof(Voice));
  const std::size_t patternsAt = channelsAt + AlignUp(channels * sizeof(Channel));
  const std::size_t instrumentsAt = patternsAt + AlignUp(patterns * sizeof(Pattern));
  const std::size_t mainBytes = instrumentsAt + layout.samples * sizeof(Instrument);
  auto* block = static_cast<unsigned char*>(Allocate(L, mainBytes));
  if (block == nullptr) return Reject(L, LoadFailure::OutOfMemory, "out of memory");
  std::memset(block, 0, mainBytes);
  song.voices = reinterpret_cast<Voice*>(block);
  song.channels = reinterpret_cast<Channel*>(block + channelsAt);
  song.patterns = reinterpret_cast<Pattern*>(block + patternsAt);
  song.instruments = reinterpret_cast<Instrument*>(block + instrumentsAt);
  void* passes = Allocate(L, SongPassBytes(uint16_t(songLength)));
  if (passes == nullptr) return Reject(L, LoadFailure::OutOfMemory, "out of memory");

  std::memset(song.title, 0, sizeof song.title);
  std::memset(song.tracker, 0, sizeof song.tracker);  // a MOD names none
  for (int i = 0, n = 0; i < 20; ++i)
    if (header[i] >= 32 && header[i] < 127) song.title[n++] = char(header[i]);
  song.songLength = uint16_t(songLength);
  song.restartPosition = tail[1] < songLength ? tail[1] : 0;
  song.fileChannels = uint8_t(channels);
  song.numChannels = channels;
  song.numPatterns = uint16_t(patterns);
  song.numInstruments = uint16_t(layout.samples);
  song.flags = 0;
  song.defaultTempo = 6;
  song.defaultBpm = 125;
  std::memset(song.orderTable, 0, sizeof song.orderTable);
  for (uint32_t i = 0; i < 128; ++i) song.orderTable[i] = uint8_t(layout.halves ? orders[i] / 2 : orders[i]);
  song.rules = &kModRules;
  AttachSongPasses(song, passes);
  for (int c = 0; c < channels; ++c) {
    Channel& channel = song.channels[c];
    song.voices[2 * c].step = uint64_t(1) << 32;
    channel.voice = &song.voices[2 * c];
    // The Amiga's voices: left, right, right, left, and so on (nothing in a
    // MOD pans them again).
    channel.panning = (c & 3) == 0 || (c & 3) == 3 ? 0 : 255;
    song.voices[2 * c].panning = channel.panning;
    song.voices[2 * c + 1].panning = channel.panning;
    channel.volEnvLevel = 64;
    channel.panEnvLevel = 32;
    channel.fadeoutVolume = 65536;
  }
  SetTickFrames(song, song.defaultBpm);
  song.globalVolume = 64;
  song.speed = song.defaultTempo;
  song.tickFramesLeft = 0;
  song.tick = 0;
  song.patternDelayTicks = 0;
  song.breakRow = 0;
  song.nextOrder.store(0, std::memory_order_relaxed);
  song.nextRow.store(0, std::memory_order_relaxed);
  report.storedPatterns = patterns;

  SeekSource(source, int32_t(layout.headerBytes), false);
  report.imageBytes = imageBytes;
  report.announcedBytes = layout.headerBytes + stored * storedBytes;
  if (report.announcedBytes > imageBytes)
    report.firstCutPattern = uint32_t((imageBytes > layout.headerBytes ? imageBytes - layout.headerBytes : 0) / storedBytes / (layout.halves ? 2 : 1) + 1);
  if (!LoadPatterns(L, layout, stored, imageBytes)) return 0;
  if (!LoadSamples(L, layout, header, imageBytes)) return 0;
  if (SourceReadFailed(source)) return Reject(L, LoadFailure::CannotRead, "cannot be read");
  NameFormat(layout, report.formatName);
  return 1;
}

// "C-2 01 C40" as ProTracker writes it: "---" for no note, "00" for no
// sample, the command and its parameter in hex ("000" for none).
std::size_t FormatModCell(const Cell& cell, char* text, std::size_t size) {
  TextBuffer out{text, size, 0};
  if (cell.note == 0) {
    AppendText(out, "---");
  } else {
    AppendNoteName(out, cell.note, -2);
  }
  AppendText(out, " ");
  AppendHex(out, cell.instrument, 2);
  AppendText(out, " ");
  AppendHex(out, cell.effect, 1);
  AppendHex(out, cell.param, 2);
  return FinishText(out);
}

}  // namespace

const ModuleFormat kModFormat = {MGM_FORMAT_MOD, "mod", ProbeMod, LoadMod, &kModRules, FormatModCell};

}  // namespace mgm
