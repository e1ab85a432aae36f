// The host operations from several threads at once, against the render
// thread and a driver thread playing the headless device. Built and run a
// second time under ThreadSanitizer (scripts/test), which reports any access
// to the song, the title or the ring that the lock or the ring's
// release/acquire hand-over does not order.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "music/player.h"
#include "music/player_state.h"
#include "platform/headless/headless.h"
#include "platform/headless/headless_audio.h"
#include "tests/support/module_builder.h"
#include "tests/support/player_pump.h"
#include "tests/support/player_host.h"

using namespace mgm;

namespace {

using Clock = std::chrono::steady_clock;

// Plays the device in blocks as fast as the render thread refills it, until
// told to stop; with `heard`, keeps what it played. Like a real device it
// never laps the render thread (that would be an underrun: the device reading
// a block while it is rendered again).
class Driver {
 public:
  explicit Driver(std::vector<int16_t>* heard = nullptr, int maxBlocks = 1 << 30)
      : thread_([this, heard, maxBlocks] { Run(heard, maxBlocks); }) {}
  ~Driver() { Join(); }
  // Stops playing and waits for the thread.
  void Join() {
    done_.store(true);
    Finish();
  }
  // Waits until the thread has played its blocks.
  void Finish() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  void Run(std::vector<int16_t>* heard, int maxBlocks) {
    std::vector<int16_t> block(2 * kBlockFrames);
    for (int played = 0; !done_.load() && played < maxBlocks;) {
      if (HeadlessAdvanceAudio(kBlockBytes, block.data()) == 0) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        continue;
      }
      ++played;
      if (heard != nullptr) heard->insert(heard->end(), block.begin(), block.end());
      // Waits until the block just left is rendered again (or the song was
      // stopped or restarted meanwhile). Relaxed: the wait must not order
      // the ring's samples itself, the device's hand-over does.
      const uint32_t position = HeadlessAudioPosition();
      const int32_t playBlock = static_cast<int32_t>((position / kBlockBytes) % 16);
      while (!done_.load() && HeadlessAudioPlaying() && HeadlessAudioPosition() == position &&
             gPlayer.writeBlock.load(std::memory_order_relaxed) != playBlock) {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
    }
  }
  std::atomic<bool> done_{false};
  std::thread thread_;
};

class PlayerThreadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StopMusic();
    HeadlessReset();
    HeadlessResetAudio();
    SetMusicVolume(25);
    // A hang (two host threads waiting for each other or for the render
    // thread) fails the run instead of stalling it; the tests wait for
    // events, and this bound is only their safety net.
    watchdog_ = std::thread([this] {
      const auto deadline = Clock::now() + std::chrono::seconds(120);
      while (!finished_.load()) {
        if (Clock::now() > deadline) {
          std::fprintf(stderr, "player threads test: still running after 120 s, a hang\n");
          std::abort();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
  }
  void TearDown() override {
    StopMusic();
    HeadlessResetAudio();
    finished_.store(true);
    watchdog_.join();
  }
  static void ExpectStopped() {
    EXPECT_EQ(gPlayer.thread.load(), nullptr);
    EXPECT_EQ(gPlayer.waveOut.load(), nullptr);
    EXPECT_EQ(gPlayer.song.load(), nullptr);
    EXPECT_FALSE(HeadlessAudioDeviceOpen());
    EXPECT_STREQ(GetMusicTitle(), "");
    EXPECT_EQ(GetMusicTime(), 0u);
  }

  std::atomic<bool> finished_{false};
  std::thread watchdog_;
};

// One host thread: the title it was given stays readable while the render
// thread releases the song at its end, and then reads "".
TEST_F(PlayerThreadsTest, TitleOutlivesThePlayOnceStop) {
  const auto once = HeldNoteSong("short and once", 3, 255);
  Driver driver;
  for (int song = 0; song < 20; ++song) {
    ASSERT_NE(StartSong(once, MUSIC_PLAY_ONCE), 0);
    const char* title = GetMusicTitle();
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (gPlayer.song.load() != nullptr && Clock::now() < deadline) {
      ASSERT_STREQ(title, "short and once") << "song " << song;
      std::this_thread::yield();
    }
    ASSERT_STREQ(title, "short and once") << "song " << song;
    ASSERT_EQ(gPlayer.song.load(), nullptr) << "song " << song << " did not end";
    EXPECT_STREQ(GetMusicTitle(), "");
  }
  driver.Join();
  ExpectStopped();
}

// Queries from a second host thread while the first starts and stops songs:
// each sees a whole title of one of them or "", and a song length that
// belongs to what is loaded (a jump never goes beyond it). The first thread
// goes on until the second has made its queries, however slowly either runs.
TEST_F(PlayerThreadsTest, QueriesFromAnotherThreadSeeWholeSongs) {
  const char* titles[] = {"a", "a longer title", "the longest title!!"};
  std::vector<std::vector<uint8_t>> songs;
  for (const char* t : titles) songs.push_back(HeldNoteSong(t, 16, 255));
  constexpr int kReads = 200, kStarts = 60;
  Driver driver;
  std::atomic<bool> done{false};
  std::atomic<int> reads{0};
  std::thread reader([&] {
    uint32_t n = 0;
    while (!done.load()) {
      const std::string title = GetMusicTitle();
      bool known = title.empty();
      for (const char* t : titles) known = known || title == t;
      EXPECT_TRUE(known) << "torn title \"" << title << "\"";
      JumpToOrder(n++ % 4);
      (void)GetMusicTime();
      (void)GetMusicPosition();
      (void)GetMusicLevels();
      reads.fetch_add(1);
    }
  });
  int starts = 0, failedStarts = 0;
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  while ((starts < kStarts || reads.load() < kReads) && Clock::now() < deadline) {
    if (StartSong(songs[starts % 3]) == 0) ++failedStarts;
    if (starts % 2 == 0) StopMusic();
    ++starts;
  }
  done.store(true);
  reader.join();
  StopMusic();
  driver.Join();
  ExpectStopped();
  EXPECT_EQ(failedStarts, 0);
  EXPECT_GE(starts, kStarts);
  EXPECT_GE(reads.load(), kReads) << "the reader's queries did not get through in 60 s";
}

// Every operation from three host threads at once, starts and stops among
// them, while the render thread plays and ends songs by itself: nothing is
// used after its release, nobody waits for ever, and the player ends
// stopped. Each thread makes its rounds, however long they take.
TEST_F(PlayerThreadsTest, EveryOperationFromThreeThreadsAtOnce) {
  const HostSongs songs;
  Driver driver;
  std::atomic<int> rounds{0};
  auto host = [&](uint32_t seed) {
    for (int round = 0; round < kHostRounds; ++round) {
      EXPECT_TRUE(HostRound(seed, songs)) << "a torn title";
      std::this_thread::sleep_for(std::chrono::microseconds(seed % 2000));
      rounds.fetch_add(1);
    }
  };
  std::thread a(host, 7u), b(host, 1234u), c(host, 99999u);
  a.join();
  b.join();
  c.join();
  StopMusic();
  driver.Join();
  ExpectStopped();
  EXPECT_EQ(rounds.load(), 3 * kHostRounds);
}

// What the device plays on its own thread is exactly what the render thread
// wrote (the ring handed over with release and acquire), while another host
// thread keeps querying: the same bytes as the song rendered offline.
TEST_F(PlayerThreadsTest, DeviceHearsWhatTheRenderThreadWrote) {
  const auto song = HeldNoteSong("heard", 64, 125);
  constexpr int kBlocks = 120;
  ASSERT_TRUE(LoadPlayerSong(song.data(), static_cast<uint32_t>(song.size()), MUSIC_FROM_MEMORY));
  std::vector<int16_t> offline;
  for (int b = 0; b < kBlocks; ++b) {
    const int32_t block = gPlayer.writeBlock.load();
    RenderBlock(gPlayer);
    offline.insert(offline.end(), gPlayer.ring + block * 2 * kBlockFrames,
                   gPlayer.ring + (block + 1) * 2 * kBlockFrames);
  }
  StopMusic();

  std::vector<int16_t> heard;
  std::atomic<bool> done{false};
  ASSERT_NE(StartSong(song), 0);
  std::thread querier([&] {
    while (!done.load()) {
      (void)GetMusicLevels();
      (void)GetMusicTitle();
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  });
  Driver driver(&heard, kBlocks);
  driver.Finish();
  done.store(true);
  querier.join();
  StopMusic();
  ASSERT_EQ(heard.size(), offline.size());
  for (size_t i = 0; i < offline.size(); ++i) ASSERT_EQ(heard[i], offline[i]) << "sample " << i;
}

}  // namespace
