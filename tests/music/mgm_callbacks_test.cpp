// mgm_open_callbacks makes of a stream the song mgm_open_file makes of a
// file with those bytes: from a file with seek and tell, from a pipe
// without them in any piece size, and the same refusals.
#include <mgm.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/module_builder.h"

namespace {

std::string ModulePath(const char* file) {
  return std::string(MG_SOURCE_DIR "/../shared/testdata/modules/") + file;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return bytes;
  int c;
  while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
  std::fclose(f);
  return bytes;
}

// A stdio stream.
size_t FileRead(void* user, void* buffer, size_t bytes) { return std::fread(buffer, 1, bytes, static_cast<FILE*>(user)); }
int FileSeek(void* user, int64_t offset, int whence) {
  const int from = whence == MGM_SEEK_SET ? SEEK_SET : whence == MGM_SEEK_CUR ? SEEK_CUR : SEEK_END;
  return std::fseek(static_cast<FILE*>(user), static_cast<long>(offset), from);
}
int64_t FileTell(void* user) { return std::ftell(static_cast<FILE*>(user)); }

// A pipe: bytes in pieces of at most `piece`, no seek, no tell.
struct Pipe {
  const std::vector<uint8_t>* bytes;
  size_t at, piece;
};
size_t PipeRead(void* user, void* buffer, size_t bytes) {
  Pipe& p = *static_cast<Pipe*>(user);
  size_t n = p.bytes->size() - p.at;
  if (n > bytes) n = bytes;
  if (n > p.piece) n = p.piece;
  if (n > 0) std::memcpy(buffer, p.bytes->data() + p.at, n);
  p.at += n;
  return n;
}
size_t GreedyRead(void*, void*, size_t bytes) { return bytes + 1; }

std::vector<int16_t> RenderAll(mgm_song* song) {
  std::vector<int16_t> out, buffer(2 * 4096);
  size_t n;
  while ((n = mgm_render_s16(song, buffer.data(), 4096)) > 0) out.insert(out.end(), buffer.begin(), buffer.begin() + 2 * n);
  return out;
}

struct Opened {
  mgm_song* song;
  mgm_error error{};
  std::vector<int16_t> sound;
};

Opened FromFile(const std::string& path, const mgm_options* options) {
  Opened o;
  o.song = mgm_open_file(path.c_str(), options, &o.error);
  if (o.song != nullptr) o.sound = RenderAll(o.song);
  mgm_close(o.song);
  return o;
}

void ExpectSame(const Opened& got, const Opened& want, const std::string& what) {
  EXPECT_EQ(got.song == nullptr, want.song == nullptr) << what;
  EXPECT_EQ(got.error.code, want.error.code) << what;
  EXPECT_STREQ(got.error.message, want.error.message) << what;
  EXPECT_TRUE(got.sound == want.sound) << what;
}

TEST(DecodingStreams, LoadWhatTheFileLoads) {
  const mgm_options at22050{22050, 0};
  for (const char* file : {"vodovod__walk.xm", "njam-data__dali.xm"}) {
    const std::string path = ModulePath(file);
    const Opened want = FromFile(path, &at22050);
    ASSERT_NE(want.song, nullptr) << want.error.message;

    Opened seekable;
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    seekable.song = mgm_open_callbacks(FileRead, FileSeek, FileTell, f, &at22050, &seekable.error);
    std::fclose(f);  // the song needs the stream no longer
    seekable.sound = RenderAll(seekable.song);
    mgm_close(seekable.song);
    ExpectSame(seekable, want, std::string(file) + " with seek and tell");

    const std::vector<uint8_t> bytes = ReadFile(path);
    for (size_t piece : {size_t{1}, size_t{7}, size_t{65536}, size_t{1} << 30}) {
      Pipe pipe{&bytes, 0, piece};
      Opened piped;
      piped.song = mgm_open_callbacks(PipeRead, nullptr, nullptr, &pipe, &at22050, &piped.error);
      piped.sound = RenderAll(piped.song);
      mgm_close(piped.song);
      ExpectSame(piped, want, std::string(file) + " through a pipe, pieces of " + std::to_string(piece));
    }
  }
}

// Damaged and foreign bytes are refused with the file's code and message.
TEST(DecodingStreams, RefuseWhatTheFileRefuses) {
  XmModule m;
  m.patterns = {XmPattern{.rows = 4}};
  XmInstrument in;
  XmSample big;
  big.values.assign(4000, 1);
  in.samples = {big};
  m.instruments = {in};
  const std::vector<uint8_t> whole = BuildXm(m);
  const std::vector<uint8_t> cut(whole.begin(), whole.end() - 3000);
  const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  const std::vector<uint8_t> empty;
  const std::string path = ::testing::TempDir() + "/mgm_stream_case.xm";
  for (const std::vector<uint8_t>* bytes : {&whole, &cut, &png, &empty}) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    if (!bytes->empty()) std::fwrite(bytes->data(), 1, bytes->size(), f);
    std::fclose(f);
    const Opened want = FromFile(path, nullptr);
    Pipe pipe{bytes, 0, 5};
    Opened piped;
    piped.song = mgm_open_callbacks(PipeRead, nullptr, nullptr, &pipe, nullptr, &piped.error);
    piped.sound = RenderAll(piped.song);
    mgm_close(piped.song);
    ExpectSame(piped, want, std::to_string(bytes->size()) + " bytes");
  }
  std::remove(path.c_str());

  mgm_error error{};
  EXPECT_EQ(mgm_open_callbacks(nullptr, nullptr, nullptr, nullptr, nullptr, &error), nullptr);
  EXPECT_EQ(error.code, MGM_ERROR_BAD_ARGUMENT);
  EXPECT_EQ(mgm_open_callbacks(GreedyRead, nullptr, nullptr, nullptr, nullptr, &error), nullptr);
  EXPECT_EQ(error.code, MGM_ERROR_CANNOT_READ);
  EXPECT_EQ(mgm_open_callbacks(GreedyRead, nullptr, nullptr, nullptr, nullptr, nullptr), nullptr);
}

}  // namespace
