#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include "tools/capture/frame_selection.h"
#include "tools/common/frame_image.h"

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

TEST(FrameHash, DependsOnEveryPixel) {
  std::vector<uint32_t> a(640 * 480, 0), b = a;
  b[640 * 480 - 1] = 1;
  EXPECT_NE(HashFrame(a.data(), 640, 480), HashFrame(b.data(), 640, 480));
  EXPECT_EQ(HashFrame(a.data(), 640, 480), HashFrame(a.data(), 640, 480));
}

#ifdef MG_CAPTURE_TOOL
int RunTool(const std::string& arguments) {
  std::string command = std::string(MG_CAPTURE_TOOL) + " " + arguments + " >/dev/null 2>&1";
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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

TEST(CaptureTool, BadArgumentsAndUnwritableFoldersFail) {
  for (const char* args : {"", "--seed 1", "--seed x --frames 1 --hash", "--seed 1 --frames 3-1 --hash",
                           "--seed 1 --frames 1 --bogus", "--seed 1 --frames 1"}) {
    EXPECT_NE(RunTool(args), 0) << args;
  }
  EXPECT_NE(RunTool("--seed 1 --frames 0 --out /proc/not-a-folder"), 0);
}
#endif

}  // namespace
