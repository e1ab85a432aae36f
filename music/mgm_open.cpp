// Opening a song through the decoding interface: the options checked, the
// module read by the loaders the library plays, a refusal told as an error
// code and a line of text.
#include <cstdio>
#include <cstring>

#include "mg_version.h"
#include "music/mgm_song.h"
#include "music/player.h"
#include "music/sequencer.h"
#include "platform/memory.h"

namespace {

using namespace mgm;

constexpr uint32_t kDefaultRate = 48000;

void Fail(mgm_error* error, int code, const char* message) {
  if (error == nullptr) return;
  error->code = code;
  std::strncpy(error->message, message, sizeof error->message - 1);
  error->message[sizeof error->message - 1] = '\0';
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

// Where the file ends, and what of the song that leaves out. The bytes
// missing are those the headers it holds announce (what follows a cut has
// no sizes to count).
void WarnTruncated(mgm_song& m, const LoadReport& report) {
  if (report.announcedBytes <= report.imageBytes) return;
  char missing[32];
  GroupDigits(missing, report.announcedBytes - report.imageBytes);
  char text[128];
  const uint32_t instruments = m.song.numInstruments & 0xFFu;
  const uint64_t shortBy = report.announcedBytes - report.imageBytes;
  int n = std::snprintf(text, sizeof text, "the file ends %s byte%s early", missing, shortBy == 1 ? "" : "s");
  if (report.cutPattern != 0) {
    const uint32_t first = report.cutPattern - 1, last = m.storedPatterns - 1;
    if (first == last) n += std::snprintf(text + n, sizeof text - size_t(n), ": pattern %u is cut short", first);
    else n += std::snprintf(text + n, sizeof text - size_t(n), ": patterns %u ... %u are cut short", first, last);
    if (instruments != 0 && n > 0 && size_t(n) < sizeof text)
      std::snprintf(text + n, sizeof text - size_t(n), ", every instrument is silent");
  } else if (report.cutInstrument != 0) {
    const uint32_t first = report.cutInstrument;
    if (first == instruments) std::snprintf(text + n, sizeof text - size_t(n), ": instrument %u is cut short", first);
    else if (first + 1 == instruments)
      std::snprintf(text + n, sizeof text - size_t(n), ": instrument %u is cut short, %u is silent", first,
                    instruments);
    else
      std::snprintf(text + n, sizeof text - size_t(n), ": instrument %u is cut short, %u ... %u are silent", first,
                    first + 1, instruments);
  }
  AddWarning(m, MGM_WARNING_TRUNCATED, text);
}

// Speed and tempo brought into the tracker's range, before the song's
// state is kept for seeking.
void ClampHeader(mgm_song& m, const LoadReport& report) {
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

// The warnings of a song that loaded, and room for its first-pass map.
bool Prepare(mgm_song& m, const LoadReport& report) {
  if (!report.idText) AddWarning(m, MGM_WARNING_ID_TEXT, "the file does not start with the ID text \"Extended Module: \"");
  WarnTruncated(m, report);
  ClampHeader(m, report);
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
  LoadReport report;
  mgm_song* song = OpenSong(image, size, kind, rate, repeat, LoadModule, report);
  if (song != nullptr && Prepare(*song, report) && MakeSeekable(*song)) return song;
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
