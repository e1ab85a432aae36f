// The headless audio device: a looping ring whose position the driver moves.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/audio.h"
#include "platform/headless/headless_audio.h"

namespace {

class HeadlessAudioTest : public ::testing::Test {
 protected:
  void SetUp() override { HeadlessResetAudio(); }
  void TearDown() override { HeadlessResetAudio(); }
};

TEST_F(HeadlessAudioTest, PlaysTheRingRoundAndRound) {
  std::vector<uint8_t> ring(16);
  for (int i = 0; i < 16; ++i) ring[i] = static_cast<uint8_t>(i);
  AudioDevice* device = OpenAudioDevice();
  ASSERT_NE(device, nullptr);
  PrepareAudioRing(device, ring.data(), 16);
  EXPECT_EQ(HeadlessAdvanceAudio(4, nullptr), 0u) << "not started yet";
  ASSERT_TRUE(StartAudioRing(device));
  std::vector<uint8_t> heard(24);
  EXPECT_EQ(HeadlessAdvanceAudio(12, heard.data()), 12u);
  EXPECT_EQ(HeadlessAdvanceAudio(12, heard.data() + 12), 12u);
  for (int i = 0; i < 24; ++i) EXPECT_EQ(heard[i], i % 16) << i;
  EXPECT_EQ(GetAudioPosition(device), 24u);
  ResetAudioDevice(device);
  EXPECT_EQ(GetAudioPosition(device), 0u);
  EXPECT_FALSE(HeadlessAudioPlaying());
  UnprepareAudioRing(device);
  CloseAudioDevice(device);
  EXPECT_FALSE(HeadlessAudioDeviceOpen());
}

TEST_F(HeadlessAudioTest, MissingCardOpensNothing) {
  HeadlessSetAudioAvailable(false);
  EXPECT_EQ(OpenAudioDevice(), nullptr);
  EXPECT_FALSE(HeadlessAudioDeviceOpen());
  // Every operation accepts the null device.
  PrepareAudioRing(nullptr, nullptr, 0);
  EXPECT_FALSE(StartAudioRing(nullptr));
  EXPECT_EQ(GetAudioPosition(nullptr), 0u);
  ResetAudioDevice(nullptr);
  UnprepareAudioRing(nullptr);
  CloseAudioDevice(nullptr);
}

TEST_F(HeadlessAudioTest, OneDeviceAtATime) {
  AudioDevice* device = OpenAudioDevice();
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(OpenAudioDevice(), nullptr);
  CloseAudioDevice(device);
  device = OpenAudioDevice();
  EXPECT_NE(device, nullptr);
  CloseAudioDevice(device);
}

}  // namespace
