// xm-render from the outside: how many passes and seconds it writes, and
// what it warns about.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/it_builder.h"
#include "tests/support/module_builder.h"
#include "tests/support/song_end_modules.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr uint64_t kRowFrames = 6 * 960;  // speed 6 at 125 BPM

class XmRender : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("mg-xm-render-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Write(const SongEndCase& c) {
    const std::vector<uint8_t> image = BuildXm(c.module);
    const fs::path path = dir_ / (c.name + ".xm");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), image.size());
    return path.string();
  }

  // Runs xm-render with these arguments; its exit status, stderr in *err.
  int Run(std::vector<std::string> arguments, std::string* err) {
    const std::string errPath = (dir_ / "stderr.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    arguments.insert(arguments.begin(), MG_XM_RENDER);
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int status = -1;
    if (posix_spawn(&pid, MG_XM_RENDER, &actions, nullptr, argv.data(), environ) == 0) {
      waitpid(pid, &status, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
    std::ifstream in(errPath);
    err->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  static std::string Contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Frames in the 16-bit WAV file at `path`: its data chunk's size, 4
  // bytes a frame (the chunks before it are in the first kilobyte).
  static uint64_t WavFrames(const fs::path& path) {
    std::string head(1024, '\0');
    std::ifstream(path, std::ios::binary).read(head.data(), static_cast<std::streamsize>(head.size()));
    auto le32 = [&](size_t at) {
      uint32_t v = 0;
      for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(head[at + i]);
      return v;
    };
    for (size_t at = 12; at + 8 <= head.size();) {
      const uint32_t size = le32(at + 4);
      if (head.compare(at, 4, "data") == 0) return size / 4;
      at += 8 + size + (size & 1);
    }
    return 0;
  }

  fs::path dir_;
};

TEST_F(XmRender, LoopsCountPassesThatEndAtARowPlayedBefore) {
  // Orders 0, 1, 2, then B01 back to order 1: the first pass is 48 rows,
  // every further one 32 (orders 1 and 2).
  const SongEndCase c = SongEndCases()[2];
  ASSERT_EQ(c.name, "song-end-jump-back");
  const std::string module = Write(c);
  const std::string wav = (dir_ / "out.wav").string();
  struct Case {
    std::vector<std::string> options;
    uint64_t rows;
  };
  for (const Case& k : {Case{{}, 48}, Case{{"--loops", "1"}, 48}, Case{{"--loops", "2"}, 80},
                        Case{{"--loops", "3"}, 112}}) {
    std::vector<std::string> arguments = {module, wav};
    arguments.insert(arguments.end(), k.options.begin(), k.options.end());
    std::string err;
    ASSERT_EQ(Run(arguments, &err), 0) << err;
    EXPECT_EQ(WavFrames(wav), k.rows * kRowFrames) << k.rows << " rows";
    EXPECT_EQ(err.find("cut"), std::string::npos) << err;
  }
}

TEST_F(XmRender, AskedDurationsAreNoCutAndLoopAsNeeded) {
  const std::string module = Write(SongEndCases()[0]);  // a 3.84 s pass
  const std::string wav = (dir_ / "out.wav").string();
  struct Case {
    std::vector<std::string> options;
    uint64_t frames;
  };
  for (const Case& k : {Case{{"--seconds", "10"}, 480000}, Case{{"--loops", "5", "--seconds", "5"}, 240000},
                        Case{{"--loops", "2", "--seconds", "60"}, 2 * 32 * kRowFrames}}) {
    std::vector<std::string> arguments = {module, wav};
    arguments.insert(arguments.end(), k.options.begin(), k.options.end());
    std::string err;
    ASSERT_EQ(Run(arguments, &err), 0) << err;
    EXPECT_EQ(WavFrames(wav), k.frames) << k.options[1];
    EXPECT_EQ(err.find("cut"), std::string::npos) << err;
  }
}

TEST_F(XmRender, WarnsWhenThirtyMinutesCutThePassesAskedFor) {
  const std::string module = Write(SongEndCases()[0]);  // 468.75 passes in 30 minutes
  const std::string wav = (dir_ / "out.wav").string();
  std::string err;
  ASSERT_EQ(Run({module, wav, "--loops", "1000"}, &err), 0) << err;
  EXPECT_EQ(WavFrames(wav), 30u * 60 * 48000);
  EXPECT_NE(err.find("468 of 1000 passes played within 30 minutes; cut there"), std::string::npos) << err;
}

// MG_MIX_KERNELS picks the mixer's kernels: each one the processor runs
// writes the same file; a value that is unknown or that this processor
// cannot run gives one line naming it and the default, which still renders.
TEST_F(XmRender, EveryMixerKernelWritesTheSameFile) {
  const std::string module = Write(SongEndCases()[0]);
  const fs::path wav = dir_ / "out.wav";
  std::string err;
  ::unsetenv("MG_MIX_KERNELS");
  ASSERT_EQ(Run({module, wav.string(), "-q"}, &err), 0) << err;
  const std::string expected = Contents(wav);
  ASSERT_GT(expected.size(), 44u);
  const bool avx2 = __builtin_cpu_supports("avx2");
  struct Case {
    const char* value;
    bool known;
  };
  for (const Case& k : {Case{"auto", true}, Case{"scalar", true}, Case{"portable", true}, Case{"sse2", true},
                        Case{"avx2", avx2}, Case{"AVX2", false}, Case{"neon", false}}) {
    ::setenv("MG_MIX_KERNELS", k.value, 1);
    fs::remove(wav);
    const int status = Run({module, wav.string(), "-q"}, &err);
    ::unsetenv("MG_MIX_KERNELS");
    ASSERT_EQ(status, 0) << k.value << ": " << err;
    EXPECT_EQ(Contents(wav), expected) << k.value;
    if (k.known) {
      EXPECT_EQ(err, "") << k.value;
    } else {
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
      EXPECT_EQ(err.rfind(std::string("MG_MIX_KERNELS=") + k.value + ":", 0), 0u) << err;
    }
  }
}

TEST_F(XmRender, AnItsSongMessageLeadsTheCommentBeforeTheNames) {
  // The message as IT stores it (lines ended by CR, the last one's
  // trailing blanks and the blank lines after it dropped), then the sample
  // name: the comment a FLAC carries.
  ItTestModule m;
  m.title = "with a message";
  m.message = "Made by\rsomeone   \r\r";
  ItTestSample sample;
  sample.name = "thanks to all";
  sample.left.assign(64, 1000);
  m.samples.push_back(sample);
  m.patterns.push_back(ItTestPattern{});
  const std::vector<uint8_t> image = BuildIt(m);
  const fs::path module = dir_ / "message.it";
  std::ofstream(module, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), image.size());
  std::string err;
  ASSERT_EQ(Run({module.string(), "--kind", "flac", "--seconds", "0.1", "-q"}, &err), 0) << err;
  const fs::path flac = dir_ / "message.flac";
  ASSERT_TRUE(fs::exists(flac));
  const std::string command = "ffprobe -v error -show_entries format_tags=comment,title -of default=nw=1 '" +
                              flac.string() + "'";
  std::string tags;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    std::array<char, 256> buffer{};
    while (size_t n = std::fread(buffer.data(), 1, buffer.size(), p)) tags.append(buffer.data(), n);
    ::pclose(p);
  }
  EXPECT_NE(tags.find("TAG:title=with a message\n"), std::string::npos) << tags;
  EXPECT_NE(tags.find("TAG:comment=Made by\nsomeone\nthanks to all\n"), std::string::npos) << tags;
}

}  // namespace
