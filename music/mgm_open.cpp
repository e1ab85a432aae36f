// Opening a song through the decoding interface: the options checked, the
// module read by the loaders the library plays, a refusal told as an error
// code and a line of text.
#include <cstring>

#include "mg_version.h"
#include "music/format_rules.h"
#include "music/mgm_song.h"
#include "music/module_format.h"
#include "music/player.h"

namespace {

using namespace mgm;

constexpr uint32_t kDefaultRate = 48000;

void Fail(mgm_error* error, int code, const char* message) {
  if (error == nullptr) return;
  error->code = code;
  std::strncpy(error->message, message, sizeof error->message - 1);
  error->message[sizeof error->message - 1] = '\0';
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
  mgm_song* song = OpenSong(image, size, kind, rate, repeat, LoadAnyFormat, report);
  if (song != nullptr) {
    std::memcpy(song->formatName, report.formatName, sizeof song->formatName);
    song->formatName[sizeof song->formatName - 1] = '\0';
    song->truncated = report.truncated;
    song->separation = song->song.rules->stereoSeparation;
  }
  if (song != nullptr && MakeSeekable(*song)) return song;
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
