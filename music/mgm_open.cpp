// Opening a song through the decoding interface: the options checked, the
// module read by the loaders the library plays, a refusal told as an error
// code and a line of text.
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

#include "mg_version.h"
#include "music/format_rules.h"
#include "music/mgm_song.h"
#include "music/module_format.h"
#include "music/player.h"
#include "music/sequencer.h"
#include "music/source.h"
#include "platform/memory.h"

namespace {

using namespace mgm;

constexpr uint32_t kDefaultRate = 48000;

void Fail(mgm_error* error, int code, const char* message) {
  if (error == nullptr) return;
  std::memset(error, 0, sizeof *error);
  error->code = code;
  std::memcpy(error->message, message, strnlen(message, sizeof error->message - 1));
}

// A header speed above FT2's 31 or a tempo below its 32 makes rows last
// minutes: the nearest value in range is played. Tempos up to 1000 play as
// OpenMPT plays them (the loader caps them there).
constexpr uint32_t kMinSpeed = 1, kMaxSpeed = 31, kMinBpm = 32, kMaxBpm = 1000;

// Appends text to the warning line, parts joined by "; ".
void AddWarning(mgm_song& m, uint32_t bit, const char* text) {
  m.warnings |= bit;
  const size_t used = std::strlen(m.warning);
  if (used != 0) std::snprintf(m.warning + used, sizeof m.warning - used, "; %s", text);
  else std::snprintf(m.warning, sizeof m.warning, "%s", text);
}

// 187732 as "187,732".
void GroupDigits(char (&out)[32], uint64_t n) {
  char digits[24];
  int count = 0;
  do digits[count++] = char('0' + n % 10);
  while ((n /= 10) != 0);
  int at = 0;
  while (count > 0) {
    out[at++] = digits[--count];
    if (count > 0 && count % 3 == 0) out[at++] = ',';
  }
  out[at] = '\0';
}

// What the headers of a loaded module announce, found by walking them as
// the loader reads them (skipping the data): where the file ends in it.
struct Walk {
  uint64_t image = 0, announced = 0;
  uint32_t cutPattern = 0, cutInstrument = 0;  // from 1; 0 for none
  uint32_t headerBpm = 0;
};

uint32_t Le16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t Le32(const uint8_t* p) { return Le16(p) | Le16(p + 2) << 16; }

void ReadZeros(ModuleSource& src, void* to, int32_t count) {
  std::memset(to, 0, size_t(count));
  ReadSource(src, to, count);
}

Walk WalkHeaders(const void* image, uint32_t size, uint32_t kind) {
  Walk w;
  ModuleSource src{};
  PrepareSource(src, image, size, kind);
  OpenSource(src);
  if (!IsSourceOpen(src)) return w;
  uint8_t h[336];
  ReadZeros(src, h, sizeof h);
  w.image = MeasureSourceImage(src);
  w.headerBpm = Le16(h + 78);
  // The older layouts (headers before the patterns) are not walked.
  const uint32_t version = Le16(h + 58);
  if (version == 0x0102 || version == 0x0103) {
    CloseSource(src);
    return w;
  }
  const uint32_t patterns = Le16(h + 70), instruments = Le16(h + 72) & 0xFFu;
  SeekSource(src, int32_t(60 + Le32(h + 60)), false);
  for (uint32_t p = 0; p < patterns; ++p) {
    uint8_t head[9];
    ReadZeros(src, head, sizeof head);
    const uint32_t length = Le32(head);
    if (length > 9) SeekSource(src, length - 9 > 0x7FFFFFFFu ? 0x7FFFFFFF : int32_t(length - 9), true);
    const uint32_t packed = Le16(head + 7);
    if (w.cutPattern == 0 && src.position + uint64_t(packed) > w.image) w.cutPattern = p + 1;
    if (packed != 0) SeekSource(src, int32_t(packed), true);
  }
  uint64_t claimed = 0;  // sample data bytes announced so far
  for (uint32_t i = 0;; ++i) {
    if (w.cutPattern == 0 && w.cutInstrument == 0 && src.position > w.image) w.cutInstrument = i;
    if (i == instruments) break;
    uint8_t head[33];
    ReadZeros(src, head, sizeof head);
    const uint32_t headerSize = Le32(head), samples = head[27], sampleHeaderBytes = Le32(head + 29);
    SeekSource(src, int32_t(headerSize - 33), true);
    if (samples == 0) continue;
    uint64_t data = src.position + uint64_t(samples) * sampleHeaderBytes, read = 0;
    for (uint32_t k = 0; k < samples; ++k) {
      // The 40 bytes read of a longer header, the rest skipped.
      uint8_t sh[40] = {};
      const uint32_t kept = sampleHeaderBytes < sizeof sh ? sampleHeaderBytes : uint32_t(sizeof sh);
      ReadSource(src, sh, int32_t(kept));
      if (sampleHeaderBytes > kept)
        SeekSource(src, sampleHeaderBytes - kept > 0x7FFFFFFFu ? 0x7FFFFFFF : int32_t(sampleHeaderBytes - kept), true);
      const bool is16 = (sh[14] & 0x10) != 0, packed = sh[17] == 0xAD;
      const uint64_t length = is16 ? Le32(sh) >> 1 : Le32(sh);
      const uint64_t stored = packed ? 16 + (length + 1) / 2 : is16 ? 2 * length : length;
      // The loader leaves a sample empty (reading a packed one's table
      // only) where its data starts past the image or past all it holds.
      const bool empty = data >= w.image || claimed >= w.image;
      read += empty ? (packed ? 16 : 0) : stored;
      data += stored;
      claimed += stored;
    }
    if (data > w.announced) w.announced = data;
    SeekSource(src, int32_t(read < 0x7FFFFFFFu ? read : 0x7FFFFFFF), true);
  }
  if (src.position > w.announced) w.announced = src.position;
  CloseSource(src);
  return w;
}

// Where the file ends, and what of the song that leaves out. The bytes
// missing are those the headers it holds announce (what follows a cut has
// no sizes to count).
void WarnTruncated(mgm_song& m, const Walk& report) {
  if (report.announced <= report.image) return;
  char missing[32];
  GroupDigits(missing, report.announced - report.image);
  char text[128];
  const uint32_t instruments = m.song.numInstruments & 0xFFu;
  const bool samples = &ModuleFormatOfRules(m.song.rules) == &kModFormat;  // a MOD's instruments are its samples
  const char* one = samples ? "sample" : "instrument";
  const uint64_t shortBy = report.announced - report.image;
  int n = std::snprintf(text, sizeof text, "the file ends %s byte%s early", missing, shortBy == 1 ? "" : "s");
  if (report.cutPattern != 0) {
    const uint32_t first = report.cutPattern - 1, last = m.storedPatterns - 1;
    if (first == last) n += std::snprintf(text + n, sizeof text - size_t(n), ": pattern %u is cut short", first);
    else n += std::snprintf(text + n, sizeof text - size_t(n), ": patterns %u ... %u are cut short", first, last);
    if (instruments != 0 && n > 0 && size_t(n) < sizeof text)
      std::snprintf(text + n, sizeof text - size_t(n), ", every %s is silent", one);
  } else if (report.cutInstrument != 0) {
    const uint32_t first = report.cutInstrument;
    if (first == instruments) std::snprintf(text + n, sizeof text - size_t(n), ": %s %u is cut short", one, first);
    else if (first + 1 == instruments)
      std::snprintf(text + n, sizeof text - size_t(n), ": %s %u is cut short, %u is silent", one, first,
                    instruments);
    else
      std::snprintf(text + n, sizeof text - size_t(n), ": %s %u is cut short, %u ... %u are silent", one, first,
                    first + 1, instruments);
  }
  AddWarning(m, MGM_WARNING_TRUNCATED, text);
}

// Speed and tempo brought into the tracker's range, before the song's
// state is kept for seeking.
void ClampHeader(mgm_song& m, const Walk& report) {
  Song& s = m.song;
  char text[96];
  if (s.defaultTempo < kMinSpeed || s.defaultTempo > kMaxSpeed) {
    const uint32_t played = s.defaultTempo < kMinSpeed ? kMinSpeed : kMaxSpeed;
    std::snprintf(text, sizeof text, "speed %u is outside %u ... %u: plays at %u", unsigned(s.defaultTempo),
                  kMinSpeed, kMaxSpeed, played);
    AddWarning(m, MGM_WARNING_CLAMPED, text);
    s.defaultTempo = static_cast<uint16_t>(played);
    s.speed = s.defaultTempo;
  }
  if (report.headerBpm < kMinBpm || report.headerBpm > kMaxBpm) {
    const uint32_t played = report.headerBpm < kMinBpm ? kMinBpm : kMaxBpm;
    std::snprintf(text, sizeof text, "tempo %u BPM is outside %u ... %u: plays at %u", unsigned(report.headerBpm),
                  kMinBpm, kMaxBpm, played);
    AddWarning(m, MGM_WARNING_CLAMPED, text);
    s.defaultBpm = static_cast<uint16_t>(played);
    SetTickFrames(s, played);
  }
}

// The header walk of an XM; another format's loader tells a cut itself
// (LoadReport.truncated) and its tempo is the song's.
// A file that is not a regular one (a pipe) is read once, by the loader.
bool CanReadAgain(const void* image, uint32_t kind) {
  if (kind != MUSIC_FROM_FILE) return true;
  struct stat st{};
  return stat(static_cast<const char*>(image), &st) == 0 && S_ISREG(st.st_mode);
}

Walk WalkOf(const mgm_song& m, const LoadReport& report, const void* image, uint32_t size, uint32_t kind) {
  if (&ModuleFormatOfRules(m.song.rules) == &kXmFormat && CanReadAgain(image, kind))
    return WalkHeaders(image, size, kind);
  // A MOD's and an S3M's loader walk their headers as they read.
  Walk w;
  w.headerBpm = m.song.defaultBpm;
  w.image = report.imageBytes;
  w.announced = report.announcedBytes;
  w.cutPattern = report.firstCutPattern;
  w.cutInstrument = report.firstCutInstrument;
  return w;
}

// The warnings of a song that loaded, and room for its first-pass map.
bool Prepare(mgm_song& m, const LoadReport& report, const Walk& walk) {
  if (!report.idText) AddWarning(m, MGM_WARNING_ID_TEXT, "the file does not start with the ID text \"Extended Module: \"");
  WarnTruncated(m, walk);
  if (report.truncated && walk.announced <= walk.image)
    AddWarning(m, MGM_WARNING_TRUNCATED, "the file ends before the data it announces; the rest plays as silence");
  if (report.silentInstruments != 0)
    AddWarning(m, MGM_WARNING_SILENT_INSTRUMENTS, "its Adlib or packed instruments stay silent");
  // A pattern short of its rows inside the file (a cut already says so).
  if (m.cutPattern != 0 && walk.cutPattern == 0) {
    char text[64];
    std::snprintf(text, sizeof text, "pattern %u's data ends before its last row", m.cutPattern - 1);
    AddWarning(m, MGM_WARNING_TRUNCATED, text);
  }
  ClampHeader(m, walk);
  m.rowFrames = static_cast<uint64_t*>(AllocateFromSongHeap(m.heap, size_t(m.song.songLength) * 256 * sizeof(uint64_t)));
  return m.rowFrames != nullptr;
}

int CodeOf(LoadFailure failure) {
  switch (failure) {
    case LoadFailure::NotModule: return MGM_ERROR_NOT_MODULE;
    case LoadFailure::Truncated: return MGM_ERROR_TRUNCATED;
    case LoadFailure::BeyondLimits: return MGM_ERROR_BEYOND_LIMITS;
    case LoadFailure::OutOfMemory: return MGM_ERROR_OUT_OF_MEMORY;
    case LoadFailure::CannotRead: return MGM_ERROR_CANNOT_READ;
    case LoadFailure::None: break;
  }
  return MGM_ERROR_NOT_MODULE;
}

mgm_song* Open(const void* image, uint32_t size, uint32_t kind, const mgm_options* options, mgm_error* error) {
  if (error != nullptr) Fail(error, MGM_OK, "");
  const uint32_t rate = options != nullptr && options->sample_rate != 0 ? options->sample_rate : kDefaultRate;
  const int32_t repeat = options != nullptr ? options->repeat : 0;
  if (rate < 8000 || rate > 192000) {
    Fail(error, MGM_ERROR_BAD_ARGUMENT, "the sample rate is outside 8000 ... 192000");
    return nullptr;
  }
  if (repeat < -1) {
    Fail(error, MGM_ERROR_BAD_ARGUMENT, "repeat is below -1");
    return nullptr;
  }
  LoadReport report{};
  mgm_song* song = OpenSong(image, size, kind, rate, repeat, LoadAnyFormat, report);
  if (song != nullptr) {
    std::memcpy(song->formatName, report.formatName, sizeof song->formatName);
    song->formatName[sizeof song->formatName - 1] = '\0';
    song->truncated = report.truncated;
    song->silentInstruments = report.silentInstruments;
    song->separation = (song->song.rules != nullptr ? *song->song.rules : kXmRules).stereoSeparation;
  }
  if (song != nullptr && Prepare(*song, report, WalkOf(*song, report, image, size, kind)) && MakeSeekable(*song)) {
    if (error != nullptr) error->warnings = song->warnings;
    return song;
  }
  if (song != nullptr) {
    CloseSong(song);
    Fail(error, MGM_ERROR_OUT_OF_MEMORY, "out of memory");
    return nullptr;
  }
  // Bytes without the ID text that do not load are no module at all.
  const bool unreadable = report.failure == LoadFailure::OutOfMemory || report.failure == LoadFailure::CannotRead;
  if (!unreadable && !report.idText) {
    Fail(error, MGM_ERROR_NOT_MODULE, "not an XM module");
  } else {
    Fail(error, CodeOf(report.failure), report.message[0] != 0 ? report.message : "not an XM module");
  }
  return nullptr;
}

}  // namespace

extern "C" {

unsigned mgm_version(void) {
  return MG_VERSION_MAJOR * 10000u + MG_VERSION_MINOR * 100u + MG_VERSION_PATCH;
}

int mgm_probe(const void* data, size_t size) {
  const ModuleFormat* format = ProbeModuleFormat(static_cast<const uint8_t*>(data), size);
  return format != nullptr ? format->kind : MGM_FORMAT_NONE;
}

mgm_song* mgm_open_memory(const void* data, size_t size, const mgm_options* options, mgm_error* error) {
  if (data == nullptr) {
    Fail(error, MGM_ERROR_BAD_ARGUMENT, "no module data (a null pointer)");
    return nullptr;
  }
  if (size > 0x7FFFFFFFu) {
    Fail(error, MGM_ERROR_BEYOND_LIMITS, "the module is larger than 2 GB");
    return nullptr;
  }
  return Open(data, static_cast<uint32_t>(size), MUSIC_FROM_MEMORY, options, error);
}

mgm_song* mgm_open_file(const char* path, const mgm_options* options, mgm_error* error) {
  if (path == nullptr) {
    Fail(error, MGM_ERROR_BAD_ARGUMENT, "no file name (a null pointer)");
    return nullptr;
  }
  return Open(path, 0, MUSIC_FROM_FILE, options, error);
}

}  // extern "C"
