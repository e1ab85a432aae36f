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
#include "tests/support/host_song.h"

namespace {

using Clock = std::chrono::steady_clock;

// A held C-4 of a looping square; `rows` rows at speed 1, `bpm`.
std::vector<uint8_t> HeldNoteSong(const char* title, uint16_t rows, uint16_t bpm) {
  std::vector<int32_t> values(32);
  for (int i = 0; i < 32; ++i) values[i] = i < 16 ? 100 : -100;
  XmInstrument square;
  square.samples = {Sample8(values, 1, 0, 32)};
  XmModule m;
  m.title = title;
  m.channels = 2;
  m.tempo = 1;
  m.bpm = bpm;
  m.orders = {0, 0, 0};
  m.patterns = {XmPattern{.rows = rows, .events = {{0, 0, {49, 1}}}}};
  m.instruments = {square};
  return BuildXm(m);
}

int Start(const std::vector<uint8_t>& image, uint32_t flags = 0) {
  return StartMusic(image.data(), static_cast<uint32_t>(image.size()), MUSIC_FROM_MEMORY | flags);
}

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
    gPlayer.passLimit = 0;
    SetMusicVolume(25);
    // A hang (two host threads waiting for each other or for the render
    // thread) fails the run instead of stalling it.
    watchdog_ = std::thread([this] {
      const auto deadline = Clock::now() + std::chrono::seconds(60);
      while (!finished_.load()) {
        if (Clock::now() > deadline) {
          std::fprintf(stderr, "player threads test: still running after 60 s, a hang\n");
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
    EXPECT_EQ(gPlayer.heap.load(), nullptr);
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
    ASSERT_NE(Start(once, MUSIC_PLAY_ONCE), 0);
    const char* title = GetMusicTitle();
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (gPlayer.heap.load() != nullptr && Clock::now() < deadline) {
      ASSERT_STREQ(title, "short and once") << "song " << song;
      std::this_thread::yield();
    }
    ASSERT_STREQ(title, "short and once") << "song " << song;
    ASSERT_EQ(gPlayer.heap.load(), nullptr) << "song " << song << " did not end";
    EXPECT_STREQ(GetMusicTitle(), "");
  }
  driver.Join();
  ExpectStopped();
}

// Queries from a second host thread while the first starts and stops songs:
// each sees a whole title of one of them or "", and a song length that
// belongs to what is loaded (a jump never goes beyond it).
TEST_F(PlayerThreadsTest, QueriesFromAnotherThreadSeeWholeSongs) {
  const char* titles[] = {"a", "a longer title", "the longest title!!"};
  std::vector<std::vector<uint8_t>> songs;
  for (const char* t : titles) songs.push_back(HeldNoteSong(t, 16, 255));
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
  const auto end = Clock::now() + std::chrono::milliseconds(800);
  for (int i = 0; Clock::now() < end; ++i) {
    ASSERT_NE(Start(songs[i % 3]), 0);
    if (i % 2 == 0) StopMusic();
  }
  done.store(true);
  reader.join();
  StopMusic();
  driver.Join();
  ExpectStopped();
  EXPECT_GT(reads.load(), 100);
}

// Every operation from three host threads at once, starts and stops among
// them, while the render thread plays and ends songs by itself: nothing is
// used after its release, nobody waits for ever, and the player ends stopped.
TEST_F(PlayerThreadsTest, EveryOperationFromThreeThreadsAtOnce) {
  const auto looping = HeldNoteSong("looping", 64, 255);
  const auto shortOnce = HeldNoteSong("once", 3, 255);
  Driver driver;
  std::atomic<int> rounds{0};
  auto host = [&](uint32_t seed) {
    const auto end = Clock::now() + std::chrono::milliseconds(1200);
    while (Clock::now() < end) {
      seed = seed * 1103515245u + 12345u;
      switch ((seed >> 16) % 9) {
        case 0: Start(looping); break;
        case 1: Start(shortOnce, MUSIC_PLAY_ONCE); break;
        case 2: Start(looping, MUSIC_START_PAUSED); break;
        case 3: StopMusic(); break;
        case 4: PauseMusic(); break;
        case 5: ResumeMusic(); break;
        case 6: JumpToOrder(seed); break;
        case 7: SetMusicVolume(seed % 30); break;
        default: {
          // Not loaded, or a whole title: nothing else.
          const std::string title = GetMusicTitle();
          EXPECT_TRUE(title.empty() || title == "looping" || title == "once") << title;
        }
      }
      (void)GetMusicLevels();
      (void)GetMusicPosition();
      (void)GetMusicTime();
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
  EXPECT_GT(rounds.load(), 300);
}

// What the device plays on its own thread is exactly what the render thread
// wrote (the ring handed over with release and acquire), while another host
// thread keeps querying: the same bytes as the song rendered offline.
TEST_F(PlayerThreadsTest, DeviceHearsWhatTheRenderThreadWrote) {
  const auto song = HeldNoteSong("heard", 64, 125);
  constexpr int kBlocks = 120;
  ASSERT_TRUE(LoadMusic(song.data(), static_cast<uint32_t>(song.size()), MUSIC_FROM_MEMORY));
  std::vector<int16_t> offline;
  for (int b = 0; b < kBlocks; ++b) {
    const int32_t block = gPlayer.writeBlock.load();
    RenderBlock();
    offline.insert(offline.end(), gPlayer.ring + block * 2 * kBlockFrames,
                   gPlayer.ring + (block + 1) * 2 * kBlockFrames);
  }
  StopMusic();

  std::vector<int16_t> heard;
  std::atomic<bool> done{false};
  ASSERT_NE(Start(song), 0);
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
