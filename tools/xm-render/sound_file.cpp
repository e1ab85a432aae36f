#include "tools/xm-render/sound_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <system_error>
#include <utility>

#if MG_HAVE_SNDFILE
#include <sndfile.h>

#include "tools/xm-render/mp3_encoder_tag.h"
#endif

namespace {

struct KindName {
  const char* word;  // --kind's
  const char* extension;
  const char* note;  // after the extension in a usage message, or ""
  SoundKind kind;
  int format;  // libsndfile's major and minor format, 0 for our own WAV
  bool built;  // this build writes it
};

#if MG_HAVE_SNDFILE
constexpr bool kSndfile = true;
#define MG_SNDFILE_FORMAT(major, minor) (SF_FORMAT_##major | SF_FORMAT_##minor)
#else
constexpr bool kSndfile = false;
#define MG_SNDFILE_FORMAT(major, minor) 0
#endif

constexpr KindName kKinds[] = {
    {"wav", ".wav", "", SoundKind::kWav, 0, true},
    {"flac", ".flac", "", SoundKind::kFlac, MG_SNDFILE_FORMAT(FLAC, PCM_16), kSndfile},
    {"ogg", ".ogg", " (Ogg Vorbis)", SoundKind::kVorbis, MG_SNDFILE_FORMAT(OGG, VORBIS), kSndfile},
    {"opus", ".opus", " (Ogg Opus)", SoundKind::kOpus, MG_SNDFILE_FORMAT(OGG, OPUS), kSndfile},
    {"mp3", ".mp3", " (MPEG layer III)", SoundKind::kMp3, MG_SNDFILE_FORMAT(MPEG, MPEG_LAYER_III),
     kSndfile},
};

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

const KindName& NameOf(SoundKind kind) {
  for (const KindName& k : kKinds) {
    if (k.kind == kind) return k;
  }
  return kKinds[0];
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
    if (k.built && extension == k.extension) {
      *kind = k.kind;
      return true;
    }
  }
  return false;
}

bool NamesSoundFile(const std::string& path) {
  const std::string extension = ExtensionOf(path);
  for (const KindName& k : kKinds) {
    if (extension == k.extension) return true;
  }
  return false;
}

bool SoundKindNamed(const std::string& word, SoundKind* kind) {
  for (const KindName& k : kKinds) {
    if (k.built && Lower(word) == k.word) {
      *kind = k.kind;
      return true;
    }
  }
  return false;
}

const char* SoundKindExtension(SoundKind kind) { return NameOf(kind).extension; }

std::string KnownSoundExtensions() {
  std::string list;
  for (const KindName& k : kKinds) {
    if (!k.built) continue;
    if (!list.empty()) list += ", ";
    list += std::string(k.extension) + k.note;
  }
  return list;
}

std::string KnownSoundKindWords() {
  std::string list;
  for (const KindName& k : kKinds) {
    if (!k.built) continue;
    if (!list.empty()) list += ", ";
    list += k.word;
  }
  return list;
}

std::string SoundKindRefuses(SoundKind kind, WavSamples samples, uint32_t rate) {
  if (kind == SoundKind::kFlac && samples == WavSamples::kFloat32) {
    return "FLAC holds whole-number samples only; --format f32 needs .wav (or .ogg, .opus, .mp3)";
  }
  if (kind == SoundKind::kOpus && rate != 8000 && rate != 12000 && rate != 16000 &&
      rate != 24000 && rate != 48000) {
    return "Opus takes 8000, 12000, 16000, 24000 or 48000 Hz only, not " + std::to_string(rate);
  }
  // The rates of MPEG-1, MPEG-2 and MPEG-2.5 layer III.
  constexpr uint32_t kMp3Rates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
  if (kind == SoundKind::kMp3 &&
      std::find(std::begin(kMp3Rates), std::end(kMp3Rates), rate) == std::end(kMp3Rates)) {
    return "MP3 takes 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100 or 48000 Hz only, not " +
           std::to_string(rate);
  }
  return "";
}

bool CreateSoundFile(SoundFile* f, const std::string& path, SoundKind kind, WavSamples samples,
                     uint32_t rate, uint32_t expectedFrames, const SoundTags& tags) {
  *f = SoundFile{kind, samples, WavFile{}, nullptr, "", path, tags};
  if (kind == SoundKind::kWav) {
    const WavInfo info{tags.title.c_str(), tags.encoder.c_str()};
    if (CreateWavFile(&f->wav, path.c_str(), rate, samples, expectedFrames, &info)) return true;
    f->error = std::strerror(errno);
    return false;
  }
#if MG_HAVE_SNDFILE
  SF_INFO info{};
  info.samplerate = static_cast<int>(rate);
  info.channels = 2;
  info.format = NameOf(kind).format;
  errno = 0;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) {
    // libsndfile's text for a file it cannot create says "System error";
    // errno is the reason then.
    f->error = errno != 0 ? std::strerror(errno) : sf_strerror(nullptr);
    return false;
  }
  f->sndfile = file;
  if (kind == SoundKind::kMp3) {
    // Variable bit rate at LAME's -V2 (libsndfile's default, level 0.5, is
    // about 80 kbit/s: audibly less than the 16-bit mix).
    int mode = SF_BITRATE_MODE_VARIABLE;
    double level = 0.2;
    sf_command(file, SFC_SET_BITRATE_MODE, &mode, sizeof mode);
    sf_command(file, SFC_SET_COMPRESSION_LEVEL, &level, sizeof level);
  }
  // Before the first frame: the encoders write their headers with it.
  // libsndfile names the program SOFTWARE in FLAC and Vorbis, ENCODER in
  // Opus, and has no place for it in MP3 (CloseSoundFile puts it there).
  const std::pair<int, const std::string*> strings[] = {
      {SF_STR_TITLE, &tags.title}, {SF_STR_COMMENT, &tags.comment}, {SF_STR_SOFTWARE, &tags.encoder}};
  for (const auto& [type, text] : strings) {
    if (!text->empty()) sf_set_string(file, type, text->c_str());
  }
  return true;
#else
  (void)rate;
  (void)expectedFrames;
  (void)tags;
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
  if (f->kind == SoundKind::kWav) return WriteWavFrames(&f->wav, interleaved, frames);
#if MG_HAVE_SNDFILE
  if (!f->error.empty()) return false;
  errno = 0;
  if (f->kind == SoundKind::kMp3) {
    // libsndfile 1.2.0 copies only half of each block of 16-bit stereo
    // into the MP3 encoder (the rest is noise); its float path is whole.
    float floats[2 * 1024];
    for (uint32_t done = 0; done < frames;) {
      const uint32_t n = frames - done < 1024 ? frames - done : 1024;
      for (uint32_t i = 0; i < 2 * n; ++i) floats[i] = interleaved[2 * done + i] * (1.0f / 32768);
      if (sf_writef_float(static_cast<SNDFILE*>(f->sndfile), floats, n) != n) return NoteSndfileFailure(f);
      done += n;
    }
    return true;
  }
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
    f->error = std::strerror(errno);
    return false;
  }
#if MG_HAVE_SNDFILE
  auto* file = static_cast<SNDFILE*>(f->sndfile);
  f->sndfile = nullptr;
  if (file == nullptr) return false;
  // The encoders write their last pages on close: a full disk shows there.
  errno = 0;
  sf_write_sync(file);
  const int code = sf_error(file);
  if (code != SF_ERR_NO_ERROR && f->error.empty()) {
    f->error = errno != 0 ? std::strerror(errno) : sf_strerror(file);
  }
  errno = 0;
  if (sf_close(file) != 0 && f->error.empty()) {
    f->error = errno != 0 ? std::strerror(errno) : "closing the file failed";
  }
  std::error_code status;
  if (f->error.empty() && f->kind == SoundKind::kMp3 && !f->tags.encoder.empty() &&
      std::filesystem::is_regular_file(f->path, status) &&
      !NameEncoderInMp3(f->path, f->tags.encoder, f->tags.title, f->tags.comment)) {
    f->error = std::strerror(errno != 0 ? errno : EIO);
  }
  return f->error.empty();
#else
  return false;
#endif
}
