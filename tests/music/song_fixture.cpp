#include "tests/music/song_fixture.h"
#include "tests/support/host_song.h"

#include <cstring>
#include <new>

void SongTest::SetUp() {
  new (&gSong) Song{};
  cells_.clear();
  patterns_.clear();
  instruments_.clear();
  sampleStorage_.clear();
  voices_.clear();
  channels_.clear();
  channelCount_ = 0;
}

void SongTest::TearDown() { new (&gSong) Song{}; }

void SongTest::MakeSong(int channels, std::vector<int> patternRows, bool linear, int speed, int bpm) {
  channelCount_ = channels;
  cells_.clear();
  patterns_.clear();
  for (int rows : patternRows) {
    Pattern pattern{};
    if (rows == 0) {
      pattern.rows = 64;
      cells_.emplace_back();
    } else {
      pattern.rows = static_cast<uint16_t>(rows);
      pattern.packedSize = 1;
      cells_.emplace_back(static_cast<size_t>(rows) * channels, Cell{});
    }
    patterns_.push_back(pattern);
  }
  gSong.flags = linear ? 1 : 0;
  gSong.defaultTempo = static_cast<uint16_t>(speed);
  gSong.defaultBpm = static_cast<uint16_t>(bpm);
  gSong.songLength = static_cast<uint16_t>(patternRows.size());
  for (size_t i = 0; i < patternRows.size(); ++i) gSong.orderTable[i] = static_cast<uint8_t>(i);
}

void SongTest::SetOrders(std::vector<uint8_t> orders) {
  gSong.songLength = static_cast<uint16_t>(orders.size());
  for (size_t i = 0; i < orders.size(); ++i) gSong.orderTable[i] = orders[i];
}

int SongTest::AddInstrument(const SampleSpec& spec) {
  size_t bytes = sizeof(Sample) + (static_cast<size_t>(spec.length) + 3) * sizeof(int16_t);
  sampleStorage_.emplace_back(new int64_t[bytes / sizeof(int64_t) + 1]());
  Sample* sample = reinterpret_cast<Sample*>(sampleStorage_.back().get());
  sample->length = spec.length;
  sample->loopStart = spec.loopStart;
  sample->loopLength = spec.loopLength;
  sample->loopType = spec.loopType;
  sample->volume = spec.volume;
  sample->finetune = spec.finetune;
  sample->panning = spec.panning;
  sample->relativeNote = spec.relativeNote;
  sample->is16Bit = 1;
  Instrument instrument{};
  instrument.samples[0] = sample;
  instruments_.push_back(instrument);
  return static_cast<int>(instruments_.size());
}

Cell& SongTest::At(int pattern, int row, int channel) {
  return cells_[pattern][static_cast<size_t>(row) * channelCount_ + channel];
}

void SongTest::Start() {
  for (size_t i = 0; i < patterns_.size(); ++i) {
    patterns_[i].cells = cells_[i].empty() ? nullptr : cells_[i].data();
  }
  voices_.assign(static_cast<size_t>(channelCount_) * 2, Voice{});
  channels_.assign(channelCount_, Channel{});
  for (int c = 0; c < channelCount_; ++c) {
    voices_[2 * c].step = uint64_t{1} << 32;
    channels_[c].voice = &voices_[2 * c];
  }
  gSong.patterns = patterns_.data();
  gSong.numPatterns = static_cast<uint16_t>(patterns_.size());
  gSong.instruments = instruments_.empty() ? nullptr : instruments_.data();
  gSong.numInstruments = static_cast<uint16_t>(instruments_.size());
  gSong.numChannels = channelCount_;
  gSong.fileChannels = static_cast<uint8_t>(channelCount_);
  gSong.voices = voices_.data();
  gSong.channels = channels_.data();
  SetTickFrames(gSong.defaultBpm);
  gSong.globalVolume = 64;
  gSong.speed = gSong.defaultTempo;
  gSong.tickFramesLeft = 0;
  gSong.tick = 0;
  gSong.patternDelayTicks = 0;
  gSong.nextOrder = 0;
  gSong.nextRow = 0;
}
