// Songs built directly in memory for the sequencer's tests: patterns of
// cells, instruments with envelopes, and samples, laid into the fixture's
// own song the way the loader leaves it (voices idle, first voice of each
// pair with step 1.0, order 0 row 0 pending).
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "music/sequencer.h"
#include "music/song.h"

// The suites name the player's records (Cell, Channel, Voice ...) unqualified.
using namespace mgm;

struct SampleSpec {
  int32_t length = 1000;
  int32_t loopStart = 0;
  int32_t loopLength = 1000;
  uint8_t loopType = 0;
  uint8_t volume = 64;
  int8_t finetune = 0;
  uint8_t panning = 128;
  int8_t relativeNote = 0;
};

class SongTest : public ::testing::Test {
 protected:
  // Also called again inside table-driven tests to start from nothing.
  void SetUp() override;
  void TearDown() override;

  // A song of `channels` channels whose patterns have the given row counts
  // (0: a pattern stored without cells, playing 64 rows); order table 0, 1,
  // ... unless SetOrders is called.
  void MakeSong(int channels, std::vector<int> patternRows, bool linear = true, int speed = 6,
                int bpm = 125);
  void SetOrders(std::vector<uint8_t> orders);
  // Instrument number (from 1) of a new instrument whose keymap selects its
  // sample 0 for every note.
  int AddInstrument(const SampleSpec& sample = SampleSpec{});
  Instrument& InstrumentAt(int number) { return instruments_[number - 1]; }
  Sample* SampleOf(int number) { return instruments_[number - 1].samples[0]; }

  Cell& At(int pattern, int row, int channel);
  void Put(int pattern, int row, int channel, Cell cell) { At(pattern, row, channel) = cell; }

  // Lays everything into song(); call after building, before ticking.
  void Start();
  // One PlayTick in looping mode; returns its result.
  bool Tick(bool playOnce = false) { return PlayTick(song_, playOnce); }
  void Ticks(int count) {
    for (int i = 0; i < count; ++i) PlayTick(song_, false);
  }

  // The song this test plays; the steps (PlayTick, UpdateVoice ...) take it.
  Song& song() { return song_; }
  Channel& Ch(int c) { return song_.channels[c]; }
  Voice& VoiceOf(int c) { return *song_.channels[c].voice; }

 private:
  Song song_{};
  std::vector<std::vector<Cell>> cells_;
  std::vector<Pattern> patterns_;
  std::vector<Instrument> instruments_;
  std::vector<std::unique_ptr<int64_t[]>> sampleStorage_;
  std::vector<Voice> voices_;
  std::vector<Channel> channels_;
  int channelCount_ = 0;
};

constexpr Cell Note(uint8_t note, uint8_t instrument = 0, uint8_t volume = 0, uint8_t effect = 0,
                    uint8_t param = 0) {
  return Cell{note, instrument, volume, effect, param};
}
constexpr Cell Fx(uint8_t effect, uint8_t param) { return Cell{0, 0, 0, effect, param}; }

// Note numbers as the pattern stores them (1 = C-0).
constexpr uint8_t kC4 = 49;
constexpr uint8_t kKeyOff = 97;
