#include "tools/common/xm_header.h"

#include <sys/stat.h>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>


namespace {

std::string Text(const std::vector<uint8_t>& f, size_t at, size_t n) {
  std::string s;
  for (size_t i = 0; i < n && at + i < f.size() && f[at + i] != 0; ++i) {
    uint8_t c = f[at + i];
    s += c >= 32 && c < 127 ? static_cast<char>(c) : '?';
  }
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

bool Word16(const std::vector<uint8_t>& f, size_t at, uint32_t* v) {
  if (at + 2 > f.size()) return false;
  *v = f[at] | f[at + 1] << 8;
  return true;
}

bool Word32(const std::vector<uint8_t>& f, size_t at, uint32_t* v) {
  if (at + 4 > f.size()) return false;
  *v = f[at] | f[at + 1] << 8 | f[at + 2] << 16 | static_cast<uint32_t>(f[at + 3]) << 24;
  return true;
}

XmTexts TextsOf(const std::vector<uint8_t>& f) {
  XmTexts texts{};
  texts.readable = true;
  const size_t idLength = std::strlen(kXmIdText);
  texts.hasIdText = f.size() >= idLength && std::memcmp(f.data(), kXmIdText, idLength) == 0;
  texts.markedFormat = mgm_probe(f.data(), f.size());
  texts.trackerName = Text(f, 38, 20);

  // Header, then patterns (header length, packing, rows, packed size) and
  // instruments (header size, name, type, sample count, sample header
  // size; sample headers with their lengths; the sample data).
  uint32_t headerSize = 0, patterns = 0, instruments = 0;
  if (!Word32(f, 60, &headerSize) || !Word16(f, 70, &patterns) || !Word16(f, 72, &instruments)) {
    return texts;
  }
  uint64_t at = 60 + uint64_t{headerSize};
  for (uint32_t p = 0; p < patterns; ++p) {
    uint32_t length = 0, packed = 0;
    if (!Word32(f, at, &length) || !Word16(f, at + 7, &packed)) return texts;
    at += uint64_t{length} + packed;
  }
  // No more than an XM holds (128 instruments of at most 16 samples), so a
  // hostile header cannot make this walk long.
  for (uint32_t i = 0; i < instruments && i < 256 && at < f.size(); ++i) {
    uint32_t size = 0, samples = 0, sampleHeader = 0;
    if (!Word32(f, at, &size) || size < 29) return texts;
    texts.instrumentNames.push_back(Text(f, at + 4, 22));
    if (!Word16(f, at + 27, &samples)) return texts;
    if (samples > 16 || (samples > 0 && !Word32(f, at + 29, &sampleHeader))) return texts;
    at += size;
    uint64_t data = 0;
    for (uint32_t s = 0; s < samples; ++s) {
      uint32_t length = 0;
      if (!Word32(f, at, &length)) return texts;
      data += length;
      at += sampleHeader;
    }
    at += data;
  }
  return texts;
}

// The file's bytes, at most `most` + 1 of them, in large pieces (an
// istreambuf_iterator goes byte by byte: about a quarter of xm-render's
// start-up).
std::vector<uint8_t> ReadWhole(std::ifstream& in, size_t most) {
  std::vector<uint8_t> f;
  char piece[65536];
  while (f.size() <= most && (in.read(piece, sizeof piece) || in.gcount() > 0)) {
    f.insert(f.end(), piece, piece + in.gcount());
  }
  return f;
}

}  // namespace

XmTexts ReadXmTexts(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return XmTexts{};
  return TextsOf(ReadWhole(in, SIZE_MAX - 1));
}

ModuleInput OpenModuleInput(const std::string& path) {
  ModuleInput input{path, false, {}, 0};
  if (path == "-") {
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    input.stream = true;
    char piece[65536];
    size_t n = 0;
    errno = 0;
    while ((n = std::fread(piece, 1, sizeof piece, stdin)) > 0) input.image.insert(input.image.end(), piece, piece + n);
    if (std::ferror(stdin)) input.error = errno != 0 ? errno : EIO;
    return input;
  }
  struct stat status {};
  if (stat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode) || S_ISDIR(status.st_mode)) return input;
  // As much as the player keeps of a stream; one more byte and it is left
  // to the player, which then says the module cannot be read.
  constexpr size_t kMostBytes = size_t{128} << 20;
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes = ReadWhole(in, kMostBytes);
  if (bytes.size() > kMostBytes) return input;
  input.stream = true;
  input.image = std::move(bytes);
  return input;
}

mgm_song* OpenSongInput(const ModuleInput& input, const mgm_options* options, mgm_error* error) {
  static const uint8_t kNothing = 0;  // an empty stream still has an address
  if (!input.stream) return mgm_open_file(input.path.c_str(), options, error);
  return mgm_open_memory(input.image.empty() ? &kNothing : input.image.data(), input.image.size(), options, error);
}

XmTexts ReadXmTexts(const ModuleInput& input) {
  return input.stream ? TextsOf(input.image) : ReadXmTexts(input.path);
}
