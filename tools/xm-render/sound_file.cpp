/*
 * Picks an encoder from a path and carries interleaved stereo frames to it. The table kKinds
 * drives the recognition of extensions, the usage text and the format handed to libsndfile, so the
 * three agree on what the build can write. A SoundFile is created, written to and closed once, and
 * each of these steps branches on its kind. For the compressed kinds the first failure's text
 * stays in the error field, which blocks later writes and makes the close fail too.
 */
#include "tools/xm-render/sound_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#if MG_HAVE_SNDFILE
#include <sndfile.h>
#endif

namespace {

// Extensions are in lower case with their dot, because they are compared with what ExtensionOf
// returns.
struct KindName {
  const char* extension;
  SoundKind kind;
  int format;  // libsndfile's major and minor format, 0 for our own WAV
};

#if MG_HAVE_SNDFILE
constexpr KindName kKinds[] = {
    {".wav", SoundKind::kWav, 0},
    {".flac", SoundKind::kFlac, SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
    {".ogg", SoundKind::kVorbis, SF_FORMAT_OGG | SF_FORMAT_VORBIS},
    {".opus", SoundKind::kOpus, SF_FORMAT_OGG | SF_FORMAT_OPUS},
};
#else
constexpr KindName kKinds[] = {{".wav", SoundKind::kWav, 0}};
#endif

std::string Lower(std::string s) {
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which
  // bytes above 127 can be in a plain char.
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The last dot of the file name (not of a folder), or "".
std::string ExtensionOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  const size_t dot = path.rfind('.');
  // In "out.d/take" the dot (3) comes before the slash (5), so there is no extension. "take."
  // gives ".", which matches no kind.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return Lower(path.substr(dot));
}

}  // namespace

bool SoundKindOf(const std::string& path, SoundKind* kind) {
  // A name without an extension (a device, a named pipe) is WAV, as "-".
  if (path == "-" || ExtensionOf(path).empty()) {
    *kind = SoundKind::kWav;
    return true;
  }
  const std::string extension = ExtensionOf(path);
  for (const KindName& k : kKinds) {
    if (extension == k.extension) {
      *kind = k.kind;
      return true;
    }
  }
  return false;
}

std::string KnownSoundExtensions() {
  std::string list;
  for (const KindName& k : kKinds) {
    if (!list.empty()) list += ", ";
    list += k.extension;
    if (k.kind == SoundKind::kVorbis) list += " (Ogg Vorbis)";
    if (k.kind == SoundKind::kOpus) list += " (Ogg Opus)";
  }
  return list;
}

std::string SoundKindRefuses(SoundKind kind, WavSamples samples, uint32_t rate) {
  if (kind == SoundKind::kFlac && samples == WavSamples::kFloat32) {
    return "FLAC holds whole-number samples only; --format f32 needs .wav (or .ogg, .opus)";
  }
  if (kind == SoundKind::kOpus && rate != 8000 && rate != 12000 && rate != 16000 &&
      rate != 24000 && rate != 48000) {
    return "Opus takes 8000, 12000, 16000, 24000 or 48000 Hz only, not " + std::to_string(rate);
  }
  return "";
}

bool CreateSoundFile(SoundFile* f, const std::string& path, SoundKind kind, WavSamples samples,
                     uint32_t rate, uint32_t expectedFrames) {
  *f = SoundFile{kind, samples, WavFile{}, nullptr, ""};
  if (kind == SoundKind::kWav) {
    // A failed header write still returns true here; the next write or the close reports it.
    if (CreateWavFile(&f->wav, path.c_str(), rate, samples, expectedFrames)) return true;
    f->error = std::strerror(errno);
    return false;
  }
#if MG_HAVE_SNDFILE
  int format = 0;
  for (const KindName& k : kKinds) format = k.kind == kind ? k.format : format;
  SF_INFO info{};
  info.samplerate = static_cast<int>(rate);
  info.channels = 2;
  info.format = format;
  // Cleared so that an old errno is not taken for the reason when libsndfile refuses without a
  // system error.
  errno = 0;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) {
    // libsndfile's text for a file it cannot create says "System error";
    // errno is the reason then.
    f->error = errno != 0 ? std::strerror(errno) : sf_strerror(nullptr);
    return false;
  }
  f->sndfile = file;
  return true;
#else
  (void)rate;
  (void)expectedFrames;
  f->error = "this build writes WAV only";
  return false;
#endif
}

namespace {

#if MG_HAVE_SNDFILE
// Keeps the first reason only. Callers clear errno before the libsndfile call, and return this
// function's false directly.
bool NoteSndfileFailure(SoundFile* f) {
  if (f->error.empty()) {
    // The encoders' own texts hide a failed write ("Unspecified internal
    // error"); errno names it.
    f->error = errno != 0 ? std::strerror(errno) : sf_strerror(static_cast<SNDFILE*>(f->sndfile));
  }
  return false;
}
#endif

}  // namespace

bool WriteSoundFrames(SoundFile* f, const int16_t* interleaved, uint32_t frames) {
  // A failed WAV write leaves f->error empty; CloseSoundFile fills it in.
  if (f->kind == SoundKind::kWav) return WriteWavFrames(&f->wav, interleaved, frames);
#if MG_HAVE_SNDFILE
  if (!f->error.empty()) return false;
  errno = 0;
  // Counts are in frames, not samples: 1024 frames read 2048 values.
  if (sf_writef_short(static_cast<SNDFILE*>(f->sndfile), interleaved, frames) != frames) {
    return NoteSndfileFailure(f);
  }
  return true;
#else
  return false;
#endif
}

bool WriteSoundFloatFrames(SoundFile* f, const float* interleaved, uint32_t frames) {
  if (f->kind == SoundKind::kWav) return WriteWavFloatFrames(&f->wav, interleaved, frames);
#if MG_HAVE_SNDFILE
  if (!f->error.empty()) return false;
  errno = 0;
  if (sf_writef_float(static_cast<SNDFILE*>(f->sndfile), interleaved, frames) != frames) {
    return NoteSndfileFailure(f);
  }
  return true;
#else
  return false;
#endif
}

bool CloseSoundFile(SoundFile* f) {
  if (f->kind == SoundKind::kWav) {
    if (CloseWavFile(&f->wav)) return true;
    // CloseWavFile puts the first failure's saved code back into errno.
    f->error = std::strerror(errno);
    return false;
  }
#if MG_HAVE_SNDFILE
  auto* file = static_cast<SNDFILE*>(f->sndfile);
  f->sndfile = nullptr;
  if (file == nullptr) return false;
  // The encoders write their last pages on close: a full disk shows there.
  errno = 0;
  // Synced first, while the handle can still be asked for its error; after sf_close it is gone.
  sf_write_sync(file);
  const int code = sf_error(file);
  if (code != SF_ERR_NO_ERROR && f->error.empty()) {
    f->error = errno != 0 ? std::strerror(errno) : sf_strerror(file);
  }
  errno = 0;
  // sf_close stands first in the condition so that it runs even when an error is already noted.
  if (sf_close(file) != 0 && f->error.empty()) {
    f->error = errno != 0 ? std::strerror(errno) : "closing the file failed";
  }
  return f->error.empty();
#else
  return false;
#endif
}
