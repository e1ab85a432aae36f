// Reads an S3M through the prepared source into a song: the SCRM header,
// the channel settings and default panning, the orders, the instruments and
// patterns their parapointers (file offset / 16) name, packed pattern rows,
// and every sample as 16-bit data with a guard value after its loop end.
//
// Notes on what is read:
// - The played order list drops the "+++" markers (254) and ends at the
//   first "---" (255); Bxx keeps naming stored orders (S3mSongData).
// - Patterns are 64 rows; a row ends at its 0 byte whatever the stored
//   length says, as ST3 reads them. Bytes beyond the image read as 0, which
//   ends every row, so a cut file ends its patterns early and safely.
// - Samples: 8- or 16-bit, signed or unsigned as the header's format word
//   says (1 signed, anything else unsigned); a stereo sample keeps the left
//   and right halves one after the other, and its left one plays (as in
//   both peers).
//   Data the image does not hold shortens the sample to what it holds; a
//   loop beyond the data is cut to it. Packed (ADPCM) samples and Adlib
//   instruments stay silent.
// - Whatever a cut image lacks (records, rows or sample data past its end)
//   sets LoadReport.truncated.
// - A C2 speed of 0 counts as 8363 Hz.
#include "music/s3m_loader.h"

#include <cstddef>
#include <cstring>

#include "music/cell_notation.h"
#include "music/format_rules.h"
#include "music/loader.h"
#include "music/s3m_rules.h"
#include "music/s3m_song.h"
#include "music/sequencer.h"
#include "music/song.h"
#include "music/song_passes.h"
#include "music/source.h"
#include "platform/file.h"
#include "platform/memory.h"

namespace mgm {
namespace {

constexpr std::size_t kHeaderBytes = 0x60;
constexpr std::size_t kInstrumentBytes = 0x50;
constexpr uint32_t kMaxSampleLength = (1u << 22) - 1;
constexpr int kRows = 64;
constexpr uint8_t kMarkerOrder = 254;
constexpr uint8_t kEndOrder = 255;

uint32_t Read16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t Read32(const uint8_t* p) { return Read16(p) | Read16(p + 2) << 16; }

struct S3mLoader {
  Song& song;
  ModuleSource& source;
  SongHeap* heap;
  LoadReport& report;
  uint64_t imageBytes;
};

// Bytes of the image at `offset`; those beyond its end read as 0.
void ReadAt(S3mLoader& L, uint64_t offset, void* destination, std::size_t count) {
  std::memset(destination, 0, count);
  if (offset < L.imageBytes) ReadSourceAt(L.source, uint32_t(offset), destination, int32_t(count));
}

// The reason, each "%ld" of it replaced by the next number.
int Fail(S3mLoader& L, LoadFailure kind, const char* reason, long long a = 0) {
  L.report.failure = kind;
  FormatLoadReason(L.report.message, reason, {a, 0, 0});
  DetachSong(L.song);
  return 0;
}

void* Allocate(S3mLoader& L, std::size_t bytes) {
  void* block = AllocateFromSongHeap(L.heap, bytes);
  if (block != nullptr) L.report.heapBytes += bytes;
  return block;
}

std::size_t AlignUp(std::size_t n) {
  const std::size_t a = alignof(std::max_align_t);
  return (n + a - 1) / a * a;
}

// The tracker as the header's Cwt/v word names it: 0x1xyy ScreamTracker
// x.yy, and the trackers that wrote S3Ms after it.
void NameTracker(Song& song, uint32_t version) {
  static const char* const kTrackers[] = {nullptr, "ScreamTracker", "Imago Orpheus", "Impulse Tracker",
                                          "Schism Tracker", "OpenMPT", "BeRoTracker", "CreamTracker"};
  char text[sizeof song.tracker + 1] = {};
  const uint32_t kind = version >> 12;
  if (kind != 0 && kind < sizeof kTrackers / sizeof kTrackers[0]) {
    TextBuffer out{text, sizeof text, 0};
    AppendText(out, kTrackers[kind]);
    if (kind == 1 || kind == 3) {
      const char digit[2] = {char('0' + ((version >> 8) & 15) % 10), 0};
      AppendText(out, " ");
      AppendText(out, digit);
      AppendText(out, ".");
      AppendHex(out, version & 0xFF, 2);
    }
    FinishText(out);
  }
  std::memcpy(song.tracker, text, sizeof song.tracker);
}

void FillTitle(Song& song, const uint8_t* name) {
  std::memset(song.title, 0, sizeof song.title);
  int n = 0;
  for (int i = 0; i < 28 && name[i] != 0 && n < 20; ++i)
    if (name[i] >= 32 && name[i] <= 126) song.title[n++] = char(name[i]);
}

// Channel setting: 0 ... 7 left, 8 ... 15 right samples, 16 ... 31 Adlib;
// bit 7 disables the channel; 255 (or any type past 31) means unused. The
// song has as many channels as its last used one says; a disabled channel
// is silent, but its commands act (a speed, a jump).
bool ChannelUsed(uint8_t setting) { return (setting & 0x7F) < 32; }
bool ChannelPlaysSamples(uint8_t setting) { return setting < 16; }

// Pannings 0 ... 15 (ST3's) as 0 ... 255: 15 hard right (openmpt123; xmp
// takes 16 x pan, short of the right).
int32_t Panning(uint32_t pan) { return int32_t((pan & 15) * 17); }

void SetDefaultPanning(S3mLoader& L, const uint8_t* header, const uint8_t* panTable) {
  const bool stereo = (header[0x33] & 0x80) != 0;
  for (int c = 0; c < L.song.numChannels; ++c) {
    const uint8_t setting = header[0x40 + c] & 0x7F;
    int32_t pan = 128;
    if (stereo) {
      if (setting < 16) pan = Panning(setting < 8 ? 0x3 : 0xC);
      if (panTable != nullptr && (panTable[c] & 0x20) != 0) pan = Panning(panTable[c]);
    }
    L.song.channels[c].panning = pan;
  }
}

// The played list and each stored order's place in it: a marker's is the
// next order's; from the end marker on, past the end (songLength).
void FillOrders(S3mLoader& L, S3mSongData& data, const uint8_t* stored, uint32_t count) {
  uint32_t placeOf[256];
  uint32_t played = 0;
  uint32_t end = count;
  for (uint32_t i = 0; i < count; ++i) {
    if (stored[i] == kEndOrder && end == count) end = i;
    placeOf[i] = played;
    if (i < end && stored[i] != kMarkerOrder) L.song.orderTable[played++] = stored[i];
  }
  L.song.songLength = uint16_t(played);
  for (uint32_t i = 0; i < 256; ++i) data.playedOrder[i] = uint16_t(i < end ? placeOf[i] : played);
}

// One stored note byte as a cell note: 1 + 12 x octave + semitone, 254 a
// note cut, 0 none.
uint8_t CellNote(uint8_t stored) {
  if (stored == 254) return 254;
  const uint32_t octave = stored >> 4;
  const uint32_t semitone = stored & 15;
  if (octave > 9 || semitone > 11) return 0;
  return uint8_t(1 + 12 * octave + semitone);
}

// Reads 64 packed rows from the source's position into the pattern's cells.
void UnpackRows(S3mLoader& L, Cell* cells, int channels) {
  for (int row = 0; row < kRows; ++row) {
    for (;;) {
      uint8_t what = 0;
      ReadSource(L.source, &what, 1);
      if (what == 0) break;
      uint8_t fields[5] = {255, 0, 255, 0, 0};
      if (what & 32) ReadSource(L.source, fields, 2);
      if (what & 64) ReadSource(L.source, fields + 2, 1);
      if (what & 128) ReadSource(L.source, fields + 3, 2);
      const int channel = what & 31;
      if (channel >= channels) continue;
      // A channel named twice in a row keeps what each entry gives, the
      // later one winning field by field (as both peers read such rows).
      Cell& c = cells[row * channels + channel];
      if (what & 32) {
        c.note = CellNote(fields[0]);
        c.instrument = fields[1];
      }
      // Volumes 0 ... 64 as 0x10 ... 0x50 (0 is none); more counts as 64.
      if (what & 64) c.volume = fields[2] == 255 ? 0 : uint8_t(0x10 + (fields[2] > 64 ? 64 : fields[2]));
      if (what & 128) {
        c.effect = fields[3];
        c.param = fields[4];
      }
    }
  }
}

// The headers announce data up to `end`: kept, and the pattern or the
// instrument (from 1) it belongs to when the image ends before it.
void Announce(S3mLoader& L, uint64_t end, uint32_t pattern, uint32_t instrument) {
  if (end > L.report.announcedBytes) L.report.announcedBytes = end;
  if (end <= L.imageBytes) return;
  if (pattern != 0 && L.report.firstCutPattern == 0) L.report.firstCutPattern = pattern;
  if (instrument != 0 && L.report.firstCutInstrument == 0) L.report.firstCutInstrument = instrument;
}

int LoadPatterns(S3mLoader& L, const uint8_t* pointers, uint32_t stored) {
  const int channels = L.song.numChannels;
  const std::size_t cellBytes = std::size_t(kRows) * std::size_t(channels) * sizeof(Cell);
  for (uint32_t p = 0; p < L.song.numPatterns; ++p) {
    Pattern& pattern = L.song.patterns[p];
    pattern.rows = kRows;
    pattern.cells = static_cast<Cell*>(Allocate(L, cellBytes));
    if (pattern.cells == nullptr) return Fail(L, LoadFailure::OutOfMemory, "out of memory");
    const uint64_t at = p < stored ? uint64_t(Read16(pointers + 2 * p)) * 16 : 0;
    if (at == 0) continue;  // none stored
    if (at + 2 > L.imageBytes) {
      L.report.truncated = true;
      Announce(L, at + 2, p + 1, 0);
      continue;
    }
    uint8_t length[2];
    ReadAt(L, at, length, 2);
    pattern.packedSize = uint16_t(Read16(length));
    Announce(L, at + (pattern.packedSize > 2 ? pattern.packedSize : 2), p + 1, 0);
    UnpackRows(L, pattern.cells, channels);
    if (L.source.position > L.imageBytes) L.report.truncated = true;
  }
  return 1;
}

// Converts `count` stored values at `bytes` into 16-bit signed values.
void ConvertValues(int16_t* out, const uint8_t* bytes, uint32_t count, bool sixteenBit, bool isSigned) {
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t v = sixteenBit ? Read16(bytes + 2 * i) : uint32_t(bytes[i]) << 8;
    if (!isSigned) v ^= 0x8000;
    out[i] = int16_t(uint16_t(v));
  }
}

// Reads the stored values in pieces into the sample's data.
void ReadSampleData(S3mLoader& L, Sample& s, uint64_t at, bool isSigned) {
  const uint32_t unit = s.is16Bit ? 2 : 1;
  uint8_t chunk[8192];
  for (uint32_t done = 0; done < uint32_t(s.length);) {
    uint32_t n = uint32_t(s.length) - done;
    if (n > sizeof chunk / unit) n = uint32_t(sizeof chunk / unit);
    ReadAt(L, at + uint64_t(done) * unit, chunk, n * unit);
    ConvertValues(s.data + done, chunk, n, s.is16Bit != 0, isSigned);
    done += n;
  }
}

void WriteGuard(Sample& s) {
  if (s.length == 0) return;
  const int32_t end = s.loopStart + s.loopLength;
  s.data[end] = s.loopType == 1 ? s.data[s.loopStart] : 0;
}

int LoadSample(S3mLoader& L, S3mSongData& data, Instrument& instrument, const uint8_t* h, bool isSigned,
               uint32_t number) {
  // The instrument's name (the first 22 of its 28 bytes); its sample's is
  // the DOS file name it was loaded from.
  std::memcpy(instrument.name, h + 0x30, sizeof instrument.name);
  if (h[0] >= 2) {
    ++data.adlibInstruments;
    ++L.report.silentInstruments;
    return 1;
  }
  if (h[0] != 1) return 1;  // empty
  if (h[0x1E] != 0) {
    ++L.report.silentInstruments;  // packed (ADPCM) data it cannot read
    return 1;
  }
  const uint64_t at = (uint64_t(h[0x0D]) << 16 | Read16(h + 0x0E)) * 16;
  const uint8_t flags = h[0x1F];
  const bool sixteenBit = (flags & 4) != 0;
  // A stereo sample stores its left half, then its right: the left plays.
  const uint32_t unit = sixteenBit ? 2 : 1;
  uint32_t length = Read32(h + 0x10);
  Announce(L, at + uint64_t{length} * unit * ((flags & 2) != 0 ? 2 : 1), 0, number);
  if (length > kMaxSampleLength) length = kMaxSampleLength;
  // What the image holds of the data.
  const uint64_t held = at < L.imageBytes ? (L.imageBytes - at) / unit : 0;
  if (length > held) {
    length = uint32_t(held);
    L.report.truncated = true;
  }
  if (length == 0) return 1;

  auto* s = static_cast<Sample*>(Allocate(L, sizeof(Sample) + (std::size_t(length) + 3) * 2));
  if (s == nullptr) return Fail(L, LoadFailure::OutOfMemory, "out of memory");
  s->length = int32_t(length);
  s->volume = uint8_t(h[0x1C] > 64 ? 64 : h[0x1C]);
  s->is16Bit = sixteenBit ? 1 : 0;
  s->panning = 128;
  s->middleCRate = Read32(h + 0x20) != 0 ? Read32(h + 0x20) : 8363;
  const uint32_t loopStart = Read32(h + 0x14);
  uint32_t loopEnd = Read32(h + 0x18);
  if (loopEnd > length) loopEnd = length;
  if ((flags & 1) != 0 && loopStart < loopEnd) {
    s->loopType = 1;
    s->loopStart = int32_t(loopStart);
    s->loopLength = int32_t(loopEnd - loopStart);
  } else {
    s->loopLength = int32_t(length);
  }
  std::memcpy(s->name, h + 1, 12);
  ReadSampleData(L, *s, at, isSigned);
  WriteGuard(*s);
  instrument.samples[0] = s;
  return 1;
}

int LoadInstruments(S3mLoader& L, S3mSongData& data, const uint8_t* pointers, uint32_t count, bool isSigned) {
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t h[kInstrumentBytes];
    const uint64_t at = uint64_t(Read16(pointers + 2 * i)) * 16;
    if (at == 0) continue;
    if (at + sizeof h > L.imageBytes) L.report.truncated = true;
    Announce(L, at + sizeof h, 0, i + 1);
    ReadAt(L, at, h, sizeof h);
    if (!LoadSample(L, data, L.song.instruments[i], h, isSigned, i + 1)) return 0;
  }
  return 1;
}

}  // namespace

bool IsS3mImage(const void* bytes, std::size_t size) {
  if (bytes == nullptr || size < 48) return false;
  return std::memcmp(static_cast<const uint8_t*>(bytes) + 44, "SCRM", 4) == 0;
}

int LoadS3mModule(Song& song, ModuleSource& source, SongHeap* heap, LoadReport& report) {
  report.failure = LoadFailure::None;
  report.message[0] = 0;
  report.heapBytes = 0;
  report.storedPatterns = 0;
  report.truncated = false;
  report.imageBytes = report.announcedBytes = 0;
  report.firstCutPattern = report.firstCutInstrument = 0;
  report.idText = true;  // an S3M has no ID text to miss
  report.silentInstruments = 0;
  report.formatName[0] = 0;
  S3mLoader L{song, source, heap, report, 0};
  DetachSong(song);
  song.formatData = nullptr;

  OpenSource(source);
  if (!IsSourceOpen(source))
    return Fail(L, LoadFailure::CannotRead, LastOpenWasDirectory() ? "is a directory" : "cannot be opened");
  uint8_t header[kHeaderBytes] = {};
  ReadSource(source, header, int32_t(sizeof header));
  L.imageBytes = MeasureSourceImage(source);
  report.imageBytes = L.imageBytes;
  if (SourceReadFailed(source)) return Fail(L, LoadFailure::CannotRead, "cannot be read");
  if (!IsS3mImage(header, std::size_t(L.imageBytes < kHeaderBytes ? L.imageBytes : kHeaderBytes)))
    return Fail(L, LoadFailure::NotModule, "not an S3M module");
  if (L.imageBytes < kHeaderBytes) return Fail(L, LoadFailure::Truncated, "the file ends inside its header");

  const uint32_t orderCount = Read16(header + 0x20);
  const uint32_t instrumentCount = Read16(header + 0x22);
  const uint32_t patternCount = Read16(header + 0x24);
  if (orderCount > 256) return Fail(L, LoadFailure::BeyondLimits, "%ld orders (at most 256)", orderCount);
  if (instrumentCount > 255) return Fail(L, LoadFailure::BeyondLimits, "%ld instruments (at most 255)", instrumentCount);
  if (patternCount > 256) return Fail(L, LoadFailure::BeyondLimits, "%ld patterns (at most 256)", patternCount);

  // Orders, then the instruments' and the patterns' parapointers, then the
  // panning table.
  uint8_t orders[256] = {};
  uint8_t instrumentPointers[2 * 255];
  uint8_t patternPointers[2 * 256];
  uint8_t panTable[32];
  ReadAt(L, kHeaderBytes, orders, orderCount);
  ReadAt(L, kHeaderBytes + orderCount, instrumentPointers, 2 * instrumentCount);
  ReadAt(L, kHeaderBytes + orderCount + 2 * instrumentCount, patternPointers, 2 * patternCount);
  ReadAt(L, kHeaderBytes + orderCount + 2 * instrumentCount + 2 * patternCount, panTable, sizeof panTable);
  if (kHeaderBytes + orderCount + 2 * instrumentCount + 2 * patternCount > L.imageBytes) report.truncated = true;

  int channels = 0;
  for (int c = 0; c < 32; ++c)
    if (ChannelUsed(header[0x40 + c])) channels = c + 1;
  if (channels == 0) return Fail(L, LoadFailure::NotModule, "no channel is used");

  auto* data = static_cast<S3mSongData*>(Allocate(L, sizeof(S3mSongData)));
  if (data == nullptr) return Fail(L, LoadFailure::OutOfMemory, "out of memory");
  std::memset(data, 0, sizeof *data);
  FillOrders(L, *data, orders, orderCount);
  if (song.songLength == 0) return Fail(L, LoadFailure::NotModule, "no orders to play");
  uint32_t highest = 0;
  for (uint32_t i = 0; i < song.songLength; ++i)
    if (song.orderTable[i] > highest) highest = song.orderTable[i];
  const uint32_t storedPatterns = patternCount < kMarkerOrder ? patternCount : kMarkerOrder;
  song.numPatterns = uint16_t(highest + 1 > storedPatterns ? highest + 1 : storedPatterns);
  song.numInstruments = uint16_t(instrumentCount);
  song.fileChannels = uint8_t(channels);
  song.numChannels = channels;
  song.restartPosition = 0;
  song.flags = 0;  // periods, as the Amiga table's
  song.defaultTempo = uint16_t(header[0x31] == 0 || header[0x31] == 255 ? 6 : header[0x31]);
  song.defaultBpm = uint16_t(header[0x32] < 33 ? 125 : header[0x32]);
  song.globalVolumeSlideMemory = 0;
  FillTitle(song, header);
  NameTracker(song, Read16(header + 0x28));

  data->flags = uint16_t(Read16(header + 0x26));
  data->trackerVersion = uint16_t(Read16(header + 0x28));
  data->fastVolumeSlides = (data->flags & 64) != 0 || data->trackerVersion == 0x1300 ? 1 : 0;
  data->amigaLimits = (data->flags & 16) != 0 ? 1 : 0;
  data->stereo = (header[0x33] & 0x80) != 0 ? 1 : 0;
  for (int c = 0; c < channels; ++c) data->channelPlays[c] = ChannelPlaysSamples(header[0x40 + c]) ? 1 : 0;

  const std::size_t voicesAt = 0;
  const std::size_t channelsAt = voicesAt + AlignUp(2 * std::size_t(channels) * sizeof(Voice));
  const std::size_t patternsAt = channelsAt + AlignUp(std::size_t(channels) * sizeof(Channel));
  const std::size_t instrumentsAt = patternsAt + AlignUp(song.numPatterns * sizeof(Pattern));
  const std::size_t mainBytes = instrumentsAt + instrumentCount * sizeof(Instrument);
  auto* block = static_cast<unsigned char*>(Allocate(L, mainBytes));
  if (block == nullptr) return Fail(L, LoadFailure::OutOfMemory, "out of memory");
  song.voices = reinterpret_cast<Voice*>(block + voicesAt);
  song.channels = reinterpret_cast<Channel*>(block + channelsAt);
  song.patterns = reinterpret_cast<Pattern*>(block + patternsAt);
  song.instruments = reinterpret_cast<Instrument*>(block + instrumentsAt);
  void* passes = Allocate(L, SongPassBytes(song.songLength));
  if (passes == nullptr) return Fail(L, LoadFailure::OutOfMemory, "out of memory");
  AttachSongPasses(song, passes);
  for (int c = 0; c < channels; ++c) {
    song.voices[2 * c].step = uint64_t(1) << 32;
    Channel& channel = song.channels[c];
    channel.voice = &song.voices[2 * c];
    // No envelopes: their levels stay neutral.
    channel.volEnvLevel = 64;
    channel.fadeoutVolume = 65536;
    channel.panEnvLevel = 32;
    channel.middleCRate = 8363;
  }
  SetDefaultPanning(L, header, header[0x35] == 252 ? panTable : nullptr);

  SetTickFrames(song, song.defaultBpm);
  song.globalVolume = header[0x30] > 64 ? 64 : header[0x30];
  song.speed = song.defaultTempo;
  if (!LoadPatterns(L, patternPointers, storedPatterns)) return 0;
  if (!LoadInstruments(L, *data, instrumentPointers, instrumentCount, Read16(header + 0x2A) == 1)) return 0;
  if (SourceReadFailed(source)) return Fail(L, LoadFailure::CannotRead, "cannot be read");

  song.tickFramesLeft = 0;
  song.tick = 0;
  song.patternDelayTicks = 0;
  song.breakRow = 0;
  song.nextOrder.store(0, std::memory_order_relaxed);
  song.nextRow.store(0, std::memory_order_relaxed);
  song.formatData = data;
  song.rules = &kS3mRules;
  report.storedPatterns = storedPatterns;
  std::strcpy(report.formatName, "ScreamTracker 3");
  return 1;
}

}  // namespace mgm
