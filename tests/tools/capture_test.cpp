#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <tuple>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include "base/frame_hash.h"
#include "base/frame_hash_kernels.h"
#include "base/frame_selection.h"
#include "tools/common/frame_image.h"
#include "tools/common/frame_scale.h"
#include "tools/common/progress.h"

namespace {

namespace fs = std::filesystem;

fs::path TempDir(const char* name) {
  fs::path dir = fs::temp_directory_path() / (std::string("mg-capture-") + name + "-" +
                                              std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

TEST(FrameSelection, ListsRangesAndErrors) {
  std::vector<FrameRange> ranges;
  std::string error;
  ASSERT_TRUE(ParseFrameSelection("0,296,1600-1602", &ranges, &error));
  EXPECT_TRUE(FrameSelected(ranges, 0));
  EXPECT_TRUE(FrameSelected(ranges, 296));
  EXPECT_FALSE(FrameSelected(ranges, 297));
  EXPECT_TRUE(FrameSelected(ranges, 1601));
  EXPECT_FALSE(FrameSelected(ranges, 1603));
  EXPECT_EQ(LastSelectedFrame(ranges), 1602u);

  for (const char* bad : {"", "1,", "a", "5-3", "-3", "1--2", "1 2"}) {
    EXPECT_FALSE(ParseFrameSelection(bad, &ranges, &error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

TEST(TimeSelection, SecondsBecomeFramesWithAnExclusiveEnd) {
  std::vector<FrameRange> ranges;
  std::string error;
  ASSERT_TRUE(ParseTimeSelection("10-25", 120, &ranges, &error));
  ASSERT_EQ(ranges.size(), 1u);
  EXPECT_EQ(ranges[0].first, 1200u);
  EXPECT_EQ(ranges[0].last, 2999u);
  ASSERT_TRUE(ParseTimeSelection("12.5", 120, &ranges, &error));
  EXPECT_EQ(ranges[0].first, 1500u);
  EXPECT_EQ(ranges[0].last, 1500u);
  for (const char* bad : {"", "5-5", "6-5", "-3", "a-b", "1-2-3", "1e3", "99999999"}) {
    EXPECT_FALSE(ParseTimeSelection(bad, 120, &ranges, &error)) << bad;
  }
}

TEST(FrameScale, NearestNeighbourBlocksAndSizes) {
  // 2x2 picture, each pixel its own value, to 4x3: columns 0 0 1 1, rows
  // 0 0 1 (from the bottom).
  std::vector<uint32_t> frame = {1, 2, 3, 4};
  std::vector<uint32_t> out;
  ScaleFrame(frame.data(), 2, 2, FrameSize{4, 3}, &out);
  EXPECT_EQ(out, (std::vector<uint32_t>{1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4}));

  FrameSize size{};
  std::string error;
  ASSERT_TRUE(ParseFrameSize("1440x1080", &size, &error));
  EXPECT_EQ(size.width, 1440);
  EXPECT_EQ(size.height, 1080);
  for (const char* bad : {"", "1440", "x1080", "1440x", "0x480", "8x8", "99999x10", "64X64",
                          "-640x480"}) {
    EXPECT_FALSE(ParseFrameSize(bad, &size, &error)) << bad;
  }
}

TEST(ProgressLine, CountSpeedAndTimeLeft) {
  char line[160];
  FormatProgress(line, sizeof line, "frames", 120, 480, 2.0);
  EXPECT_STREQ(line, "120 of 480 frames (25%), 60.0 frames/s, 0:06 left");
  FormatProgress(line, sizeof line, "frames", 480, 480, 4.0);
  EXPECT_STREQ(line, "480 of 480 frames (100%), 120.0 frames/s");
}

TEST(FramePng, FullDeviceFailsAndLeavesTheDeviceAlone) {
  // stb's own writer ignored fwrite errors: empty pictures and success.
  std::vector<uint32_t> frame(64 * 64, 0x00123456);
  EXPECT_FALSE(WriteFramePng("/dev/full", frame.data(), 64, 64));
  EXPECT_TRUE(fs::exists("/dev/full"));
}

TEST(FramePng, TopRowFirstAndOpaque) {
  // Pixel (0, 0) is the bottom-left corner of the picture; the last index
  // the top-right one.
  std::vector<uint32_t> frame(4 * 3, 0);
  frame[0] = 0x00FF0000;          // red, alpha byte 0
  frame[4 * 3 - 1] = 0x000000FF;  // blue
  fs::path dir = TempDir("png");
  std::string path = (dir / "f.png").string();
  ASSERT_TRUE(WriteFramePng(path, frame.data(), 4, 3));
  int w = 0, h = 0, n = 0;
  unsigned char* rgba = stbi_load(path.c_str(), &w, &h, &n, 4);
  ASSERT_NE(rgba, nullptr);
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 3);
  const unsigned char* bottomLeft = rgba + (2 * 4 + 0) * 4;
  const unsigned char* topRight = rgba + (0 * 4 + 3) * 4;
  EXPECT_EQ(bottomLeft[0], 255);
  EXPECT_EQ(bottomLeft[2], 0);
  EXPECT_EQ(bottomLeft[3], 255);
  EXPECT_EQ(topRight[2], 255);
  EXPECT_EQ(topRight[0], 0);
  stbi_image_free(rgba);
  fs::remove_all(dir);
}

// The decoded file holds exactly the frame's colours, the right way up, for
// small and large sizes, for noise and for smooth pictures whose rows come
// in pairs (as a frame stretched taller: the second of each is filtered
// apart); RGBA keeps its alpha.
TEST(FramePng, DecodesToTheSamePixels) {
  fs::path dir = TempDir("png-pixels");
  uint64_t state = 5;
  for (const auto& [w, h, noise] : {std::tuple{1, 1, true}, std::tuple{37, 23, true},
                                   std::tuple{640, 480, false}, std::tuple{640, 480, true},
                                   std::tuple{1920, 1080, false}}) {
    std::vector<uint32_t> frame(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < frame.size(); ++i) {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      frame[i] = noise ? static_cast<uint32_t>(state >> 32)
                       : static_cast<uint32_t>((i % w) * 0x010203u + (i / w / 2) * 0x030100u);
    }
    const std::string path = (dir / "f.png").string();
    ASSERT_TRUE(WriteFramePng(path, frame.data(), w, h)) << w << "x" << h;
    int dw = 0, dh = 0, channels = 0;
    unsigned char* rgb = stbi_load(path.c_str(), &dw, &dh, &channels, 3);
    ASSERT_NE(rgb, nullptr) << w << "x" << h;
    EXPECT_EQ(channels, 3);
    ASSERT_EQ(dw, w);
    ASSERT_EQ(dh, h);
    size_t differing = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const uint32_t p = frame[static_cast<size_t>(h - 1 - y) * w + x];
        const unsigned char* q = rgb + (static_cast<size_t>(y) * w + x) * 3;
        differing += q[0] != ((p >> 16) & 0xFF) || q[1] != ((p >> 8) & 0xFF) || q[2] != (p & 0xFF);
      }
    }
    stbi_image_free(rgb);
    EXPECT_EQ(differing, 0u) << w << "x" << h;

    std::vector<uint8_t> rgba(frame.size() * 4);
    std::memcpy(rgba.data(), frame.data(), rgba.size());
    ASSERT_TRUE(WriteRgbaPng(path, rgba.data(), w, h));
    unsigned char* back = stbi_load(path.c_str(), &dw, &dh, &channels, 4);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(channels, 4);
    EXPECT_EQ(std::memcmp(back, rgba.data(), rgba.size()), 0) << w << "x" << h;
    stbi_image_free(back);
  }
  std::vector<uint32_t> one(1);
  errno = 0;
  EXPECT_FALSE(WriteFramePng((dir / "none.png").string(), one.data(), 0, 1));
  EXPECT_EQ(errno, EINVAL);
  EXPECT_FALSE(fs::exists(dir / "none.png"));
  fs::remove_all(dir);
}

TEST(FrameHash, DependsOnEveryPixel) {
  std::vector<uint32_t> a(640 * 480, 0), b = a;
  b[640 * 480 - 1] = 1;
  EXPECT_NE(HashFrame(a.data(), 640, 480), HashFrame(b.data(), 640, 480));
  EXPECT_EQ(HashFrame(a.data(), 640, 480), HashFrame(a.data(), 640, 480));
}

TEST(FrameHash, TheWordsLittleEndianInMemoryOrder) {
  const uint32_t frame[2] = {0x04030201, 0x08070605};
  const unsigned char bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(HashFrame(frame, 2, 1), HashBytesBaseline(bytes, sizeof bytes));
  EXPECT_NE(HashFrame(frame, 1, 2), HashFrame(frame, 1, 1));
  // XXH3-64, seed 0, of no bytes.
  EXPECT_EQ(HashFrame(frame, 0, 0), 0x2d06800538d394c2ull);
}

#if defined(MG_FRAME_HASH_AVX2)
TEST(FrameHash, Avx2GivesTheBaselineValue) {
  if (!FrameHashAvx2Available()) GTEST_SKIP() << "no AVX2";
  // Sizes on both sides of XXH3's short-input cases (16, 128, 240 bytes),
  // its 64-byte stripes and 1024-byte blocks, and whole frames.
  std::vector<uint32_t> frame(641 * 480);
  uint32_t state = 1;
  for (uint32_t& p : frame) p = state = state * 1664525u + 1013904223u;
  const int sizes[][2] = {{0, 0},  {1, 1},  {2, 1},   {3, 1},   {4, 1},   {5, 1},
                          {32, 1}, {33, 1}, {60, 1},  {61, 1},  {16, 4},  {17, 4},
                          {5, 7},  {256, 1}, {257, 1}, {640, 480}, {641, 480}};
  for (const auto& wh : sizes) {
    const size_t bytes = static_cast<size_t>(wh[0]) * static_cast<size_t>(wh[1]) * 4;
    EXPECT_EQ(HashBytesAvx2(frame.data(), bytes), HashBytesBaseline(frame.data(), bytes))
        << wh[0] << "x" << wh[1];
    EXPECT_EQ(HashFrame(frame.data(), wh[0], wh[1]), HashBytesBaseline(frame.data(), bytes))
        << wh[0] << "x" << wh[1];
  }
}
#endif

#ifdef MG_CAPTURE_TOOL
// Runs the capture tool through the shell with these arguments (and any
// redirections); its exit code, or -1 when it died of a signal.
int RunTool(const std::string& arguments, const std::string& environment = "") {
  std::string command = "exec 2>/dev/null; " + environment + " " + std::string(MG_CAPTURE_TOOL) +
                        " " + arguments;
  if (command.find('>') == std::string::npos) command += " >/dev/null";
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
TEST(CaptureTool, WritesChosenFramesAsPng) {
  fs::path dir = TempDir("tool");
  ASSERT_EQ(RunTool("--seed 1 --frames 0,2 --out " + dir.string()), 0);
  int w = 0, h = 0, n = 0;
  unsigned char* rgba = stbi_load((dir / "frame-000000.png").string().c_str(), &w, &h, &n, 4);
  ASSERT_NE(rgba, nullptr);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  stbi_image_free(rgba);
  EXPECT_TRUE(fs::exists(dir / "frame-000002.png"));
  EXPECT_FALSE(fs::exists(dir / "frame-000001.png"));
  fs::remove_all(dir);
}

TEST(CaptureTool, Y4mVideoHoldsEveryChosenFrame) {
  fs::path dir = TempDir("y4m");
  fs::path video = dir / "clip.y4m";
  ASSERT_EQ(RunTool("--seed 1 --frames 10-12 --video " + video.string()), 0);
  std::string header = "YUV4MPEG2 W640 H480 F120:1 Ip A1:1 C444 XCOLORRANGE=FULL\n";
  EXPECT_EQ(fs::file_size(video), header.size() + 3 * (6 + 640 * 480 * 3));
  fs::remove_all(dir);
}

TEST(CaptureTool, AudioHas400FramesOfMusicPerVideoFrame) {
  fs::path dir = TempDir("wav");
  fs::path wav = dir / "music.wav";
  ASSERT_EQ(RunTool("--seed 1 --frames 0-119 --audio " + wav.string()), 0);
  EXPECT_EQ(fs::file_size(wav), 44u + 120u * 400u * 4u);
  fs::remove_all(dir);
}

TEST(CaptureTool, Mp4ThroughFfmpegWithTheMusic) {
  if (std::system("ffmpeg -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ffmpeg";
  fs::path dir = TempDir("mp4");
  fs::path video = dir / "clip.mp4";
  ASSERT_EQ(RunTool("--seed 1 --frames 0-59 --video " + video.string() + " --audio " +
                    (dir / "clip.wav").string()),
            0);
  EXPECT_GT(fs::file_size(video), 1000u);
  fs::remove_all(dir);
}

TEST(CaptureTool, BadArgumentsAreUsageErrorsAndUnwritableFoldersFailures) {
  for (const char* args :
       {"", "--seed 1", "--seed x --frames 1 --hash", "--seed 1 --frames 3-1 --hash",
        "--seed 1 --frames 1 --bogus", "--seed 1 --frames 1", "--seed 1 --frames",
        "--seed 1 --frames 1 --seconds 1 --hash", "--seed 1 --frames 0-9 --fps 7 --hash",
        "--seed 1 --frames 0-9 --scale 10 --out /tmp",
        // The sound and the video of a sparse list would not be in step.
        "--seed 1 --frames 0,5-9 --audio x.wav", "--seed 1 --frames 0,5 --video x.y4m",
        "--seed 1 --frames 0-9 --video - --hash"}) {
    EXPECT_EQ(RunTool(args), 2) << args;
  }
  EXPECT_EQ(RunTool("--seed 1 --frames 0 --out /proc/not-a-folder"), 1);
}

TEST(CaptureTool, AudioOfARangeIsTheMusicOfExactlyThoseFrames) {
  // It used to hold the music from frame 0 up to the range's end.
  fs::path dir = TempDir("range-audio");
  ASSERT_EQ(RunTool("--seed 1 --frames 0-239 --audio " + (dir / "all.wav").string()), 0);
  ASSERT_EQ(RunTool("--seed 1 --frames 120-239 --audio " + (dir / "part.wav").string()), 0);
  ASSERT_EQ(RunTool("--seed 1 --seconds 1-2 --audio " + (dir / "time.wav").string()), 0);
  std::string all = ReadFile(dir / "all.wav"), part = ReadFile(dir / "part.wav");
  ASSERT_EQ(part.size(), 44u + 120u * 400u * 4u);
  EXPECT_TRUE(part.compare(44, std::string::npos, all, 44 + 120 * 400 * 4, std::string::npos) == 0)
      << "the range's sound is not the music at that time";
  EXPECT_EQ(ReadFile(dir / "time.wav"), part);
  fs::remove_all(dir);
}

TEST(CaptureTool, SixtyFramesPerSecondTakesEverySecondFrame) {
  fs::path dir = TempDir("fps");
  ASSERT_EQ(RunTool("--seed 1 --frames 10-13 --fps 60 --video " + (dir / "v.y4m").string()), 0);
  std::string video = ReadFile(dir / "v.y4m");
  std::string header = "YUV4MPEG2 W640 H480 F60:1 Ip A1:1 C444 XCOLORRANGE=FULL\n";
  EXPECT_EQ(video.substr(0, header.size()), header);
  EXPECT_EQ(video.size(), header.size() + 2 * (6 + 640 * 480 * 3));
  ASSERT_EQ(RunTool("--seed 1 --frames 10-13 --fps 60 --hash >" + (dir / "h").string()), 0);
  EXPECT_EQ(ReadFile(dir / "h").substr(0, 12), "frame-000010");
  EXPECT_NE(ReadFile(dir / "h").find("frame-000012"), std::string::npos);
  EXPECT_EQ(ReadFile(dir / "h").find("frame-000011"), std::string::npos);
  fs::remove_all(dir);
}

TEST(CaptureTool, ScaleStretchesPngFramesNearestNeighbour) {
  fs::path dir = TempDir("scale");
  ASSERT_EQ(RunTool("--seed 1 --frames 400 --out " + (dir / "a").string()), 0);
  ASSERT_EQ(RunTool("--seed 1 --frames 400 --scale 1280x960 --out " + (dir / "b").string()), 0);
  int w = 0, h = 0, n = 0, W = 0, H = 0;
  unsigned char* small = stbi_load((dir / "a/frame-000400.png").string().c_str(), &w, &h, &n, 4);
  unsigned char* big = stbi_load((dir / "b/frame-000400.png").string().c_str(), &W, &H, &n, 4);
  ASSERT_NE(small, nullptr);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(W, 1280);
  EXPECT_EQ(H, 960);
  int differing = 0;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      for (int dy = 0; dy < 2; ++dy) {
        for (int dx = 0; dx < 2; ++dx) {
          const unsigned char* a = small + (y * 640 + x) * 4;
          const unsigned char* b = big + ((2 * y + dy) * 1280 + 2 * x + dx) * 4;
          differing += a[0] != b[0] || a[1] != b[1] || a[2] != b[2];
        }
      }
    }
  }
  EXPECT_EQ(differing, 0);
  stbi_image_free(small);
  stbi_image_free(big);
  fs::remove_all(dir);
}

TEST(CaptureTool, DashWritesTheY4mStreamToStandardOutput) {
  fs::path dir = TempDir("stdout");
  ASSERT_EQ(RunTool("--seed 1 --frames 10-11 --video " + (dir / "f.y4m").string()), 0);
  ASSERT_EQ(RunTool("--seed 1 --frames 10-11 --video - >" + (dir / "s.y4m").string()), 0);
  EXPECT_FALSE(fs::exists("-"));
  EXPECT_EQ(ReadFile(dir / "s.y4m"), ReadFile(dir / "f.y4m"));
  fs::remove_all(dir);
}

TEST(CaptureTool, LostOutputIsAFailure) {
  // The hashes, a video and a PNG on a full device: every one exited 0.
  EXPECT_EQ(RunTool("--seed 1 --frames 0-2 --hash >/dev/full"), 1);
  EXPECT_EQ(RunTool("--seed 1 --frames 0-2 --video /dev/full"), 1);
  EXPECT_EQ(RunTool("--seed 1 --frames 0-2 --video - >/dev/full"), 1);
  EXPECT_EQ(RunTool("--seed 1 --frames 0-2 --audio /dev/full"), 1);
  EXPECT_TRUE(fs::exists("/dev/full"));
  // A disk that fills up: a file size limit with its signal ignored makes
  // writes fail as on a full disk. The cut picture is removed, not left
  // (frame 1's file takes more than the limit's 1 KB, nearly 2).
  fs::path pictures = TempDir("full-disk");
  EXPECT_EQ(RunTool("--seed 1 --frames 1-2 --out " + pictures.string(),
                    "ulimit -f 1; trap '' XFSZ;"),
            1);
  EXPECT_FALSE(fs::exists(pictures / "frame-000001.png"));
  fs::remove_all(pictures);
  // A reader that goes away: an error, not death by SIGPIPE.
  fs::path dir = TempDir("reader-goes");
  std::string status = (dir / "status").string();
  std::string command = std::string("(") + MG_CAPTURE_TOOL +
                        " --seed 1 --frames 0-200 --video - 2>/dev/null; echo $? >" + status +
                        ") | head -c 10 >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(ReadFile(status), "1\n");
  fs::remove_all(dir);
}

// Runs the tool with stderr into *err; its exit code.
int RunToolWithErrors(const std::string& arguments, std::string* err,
                      const std::string& environment = "") {
  fs::path file = fs::temp_directory_path() / ("mg-capture-err-" + std::to_string(::getpid()));
  std::string command = environment + " " + std::string(MG_CAPTURE_TOOL) + " " + arguments +
                        " 2>" + file.string();
  if (arguments.find('>') == std::string::npos) command += " >/dev/null";
  int status = std::system(command.c_str());
  *err = ReadFile(file);
  fs::remove(file);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool HasFfmpeg() { return std::system("ffmpeg -version >/dev/null 2>&1") == 0; }

// The codecs of a file's streams, one a line, as ffprobe names them.
std::string StreamCodecs(const fs::path& file) {
  fs::path out = file.string() + ".codecs";
  std::string command = "ffprobe -v error -show_entries stream=codec_name -of csv=p=0 " +
                        file.string() + " >" + out.string();
  if (std::system(command.c_str()) != 0) return "(ffprobe failed)";
  return ReadFile(out);
}

TEST(CaptureTool, AnEncodedVideoCarriesTheMusicUnlessAskedNot) {
  // --video part.mp4 alone used to be silent.
  if (!HasFfmpeg()) GTEST_SKIP() << "no ffmpeg";
  fs::path dir = TempDir("mux");
  fs::create_directories(dir / "tmp");
  const std::string tmp = "TMPDIR=" + (dir / "tmp").string();
  ASSERT_EQ(RunTool("--seed 1 --frames 0-59 --video " + (dir / "with.mp4").string(), tmp), 0);
  EXPECT_EQ(StreamCodecs(dir / "with.mp4"), "h264\naac\n");
  EXPECT_TRUE(fs::is_empty(dir / "tmp")) << "the sound's own file is left behind";
  ASSERT_EQ(RunTool("--seed 1 --frames 0-59 --no-audio --video " + (dir / "without.mkv").string()), 0);
  EXPECT_EQ(StreamCodecs(dir / "without.mkv"), "h264\n");
  // --no-audio with --audio: the WAV, and a video without it.
  ASSERT_EQ(RunTool("--seed 1 --frames 0-59 --no-audio --audio " + (dir / "s.wav").string() +
                    " --video " + (dir / "silent.mp4").string()),
            0);
  EXPECT_EQ(StreamCodecs(dir / "silent.mp4"), "h264\n");
  EXPECT_EQ(fs::file_size(dir / "s.wav"), 44u + 60u * 400u * 4u);
  fs::remove_all(dir);
}

TEST(CaptureTool, AContainerFfmpegCannotWriteIsRefusedBeforeRenderingInOneLine) {
  if (!HasFfmpeg()) GTEST_SKIP() << "no ffmpeg";
  fs::path dir = TempDir("container");
  struct Case {
    const char* name;
    const char* reason;  // ffmpeg's own words
  };
  for (const Case& c : {Case{"clip.webm", "WebM"}, Case{"clip.nosuchformat", "suitable output format"}}) {
    std::string err;
    // Ten minutes of frames: refused at once, or this test takes minutes.
    EXPECT_EQ(RunToolWithErrors("--seed 1 --frames 0-72000 --video " + (dir / c.name).string(), &err), 1);
    EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    EXPECT_NE(err.find(std::string("ffmpeg cannot write \"") + (dir / c.name).string()), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(err.find("molten-glass-capture-"), std::string::npos) << "names the check's own file: " << err;
    EXPECT_FALSE(fs::exists(dir / c.name));
  }
  fs::remove_all(dir);
}

TEST(CaptureTool, ProgressEndsAtTheLastFrameWithASummary) {
  // It counted the frame drawn after the close: "31 of 30 frames".
  if (std::system("command -v script >/dev/null") != 0) GTEST_SKIP() << "no script(1)";
  fs::path dir = TempDir("progress");
  std::string command = "script -qec '" + std::string(MG_CAPTURE_TOOL) +
                        " --seed 1 --frames 0-29 --hash >/dev/null' " + (dir / "tty").string() +
                        " >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::string tty = ReadFile(dir / "tty");
  EXPECT_NE(tty.find("30 of 30 frames"), std::string::npos) << tty;
  EXPECT_EQ(tty.find("31 of 30"), std::string::npos) << tty;
  EXPECT_NE(tty.find("molten-glass-capture: hashes: 30 frames at 120 per second"), std::string::npos) << tty;
  std::string err;
  ASSERT_EQ(RunToolWithErrors("-q --seed 1 --frames 0-2 --hash", &err), 0);
  EXPECT_EQ(err, "") << "-q leaves out the summary";
  fs::remove_all(dir);
}

TEST(CaptureTool, WriteErrorsNameTheirCauseOnce) {
  // A Y4M cut by a full disk said "Input/output error"; a reader of
  // "--video -" that went away was reported twice.
  fs::path dir = TempDir("causes");
  std::string err;
  EXPECT_EQ(RunToolWithErrors("--seed 1 --frames 0-20 --video " + (dir / "v.y4m").string(), &err,
                              "ulimit -f 2000; trap '' XFSZ;"),
            1);
  EXPECT_NE(err.find("File too large"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(dir / "v.y4m"));
  EXPECT_EQ(RunToolWithErrors("--seed 1 --frames 0-2000 --audio " + (dir / "a.wav").string(), &err,
                              "ulimit -f 2000; trap '' XFSZ;"),
            1);
  EXPECT_NE(err.find("File too large"), std::string::npos) << err;
  std::string errFile = (dir / "err").string();
  std::string command = std::string(MG_CAPTURE_TOOL) + " --seed 1 --frames 0-200 --video - 2>" +
                        errFile + " | head -c 10 >/dev/null";
  std::system(command.c_str());
  err = ReadFile(errFile);
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("Broken pipe"), std::string::npos) << err;
  fs::remove_all(dir);
}

TEST(CaptureTool, EncoderThatEndsAtOnceIsReportedAndItsFileRemoved) {
  // A stand-in ffmpeg that answers -version and then refuses to encode, as
  // ffmpeg does for a name it cannot write; the capture died of SIGPIPE
  // (exit 141) and left the file.
  fs::path dir = TempDir("ffmpeg-stops");
  {
    std::ofstream fake(dir / "ffmpeg");
    fake << "#!/bin/sh\n"
            "for a; do [ \"$a\" = -version ] && exit 0; last=$a; done\n"
            ": > \"$last\"\n"
            "echo 'fake ffmpeg: cannot encode' >&2\n"
            "exit 1\n";
  }
  fs::permissions(dir / "ffmpeg", fs::perms::owner_all);
  fs::path video = dir / "out.mp4";
  EXPECT_EQ(RunTool("--seed 1 --frames 0-300 --video " + video.string(),
                    "PATH=" + dir.string() + ":$PATH"),
            1);
  EXPECT_FALSE(fs::exists(video));
  fs::remove_all(dir);
}
#endif

}  // namespace
