#include "tests/music/song_fixture.h"

#include <cstring>
#include <new>

void SongTest::SetUp() {
  new (&song_) Song{};
  cells_.clear();
  patterns_.clear();
  instruments_.clear();
  sampleStorage_.clear();
  voices_.clear();
  channels_.clear();
  channelCount_ = 0;
}

void SongTest::TearDown() { new (&song_) Song{}; }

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
  song_.flags = linear ? 1 : 0;
  song_.defaultTempo = static_cast<uint16_t>(speed);
  song_.defaultBpm = static_cast<uint16_t>(bpm);
  song_.songLength = static_cast<uint16_t>(patternRows.size());
  for (size_t i = 0; i < patternRows.size(); ++i) song_.orderTable[i] = static_cast<uint8_t>(i);
}

void SongTest::SetOrders(std::vector<uint8_t> orders) {
  song_.songLength = static_cast<uint16_t>(orders.size());
  for (size_t i = 0; i < orders.size(); ++i) song_.orderTable[i] = orders[i];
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
  song_.patterns = patterns_.data();
  song_.numPatterns = static_cast<uint16_t>(patterns_.size());
  song_.instruments = instruments_.empty() ? nullptr : instruments_.data();
  song_.numInstruments = static_cast<uint16_t>(instruments_.size());
  song_.numChannels = channelCount_;
  song_.fileChannels = static_cast<uint8_t>(channelCount_);
  song_.voices = voices_.data();
  song_.channels = channels_.data();
  SetTickFrames(song_, song_.defaultBpm);
  song_.globalVolume = 64;
  song_.speed = song_.defaultTempo;
  song_.tickFramesLeft = 0;
  song_.tick = 0;
  song_.patternDelayTicks = 0;
  song_.nextOrder = 0;
  song_.nextRow = 0;
}
