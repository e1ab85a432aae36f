// The sequencer's cost per tick: a song whose every channel is busy on
// every row (notes, pitch and volume effects, envelopes, auto-vibrato), in
// both frequency tables. One tick of 64 channels at 125 BPM has 20 ms of
// audio to fill; the whole of PlayTick should be a small part of that.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "music/sequencer.h"
#include "music/song.h"

namespace {

using namespace mgm;

struct BusySong {
  Song song{};
  std::vector<Cell> cells;
  Pattern pattern{};
  Instrument instrument{};
  std::vector<int64_t> sampleStorage;
  std::vector<Voice> voices;
  std::vector<Channel> channels;
};

void LayBusySong(BusySong& busy, int channelCount, bool linear) {
  busy.sampleStorage.assign((sizeof(Sample) + (4096 + 3) * sizeof(int16_t)) / 8 + 1, 0);
  Sample* sample = reinterpret_cast<Sample*>(busy.sampleStorage.data());
  sample->length = 4096;
  sample->loopLength = 4096;
  sample->loopType = 1;
  sample->volume = 48;
  sample->panning = 128;
  busy.instrument.samples[0] = sample;
  const EnvelopePoint points[4] = {{0, 64}, {8, 40}, {40, 48}, {200, 0}};
  for (int i = 0; i < 4; ++i) {
    busy.instrument.volEnvelope[i] = points[i];
    busy.instrument.panEnvelope[i] = points[i];
  }
  busy.instrument.numVolPoints = 4;
  busy.instrument.numPanPoints = 4;
  busy.instrument.volType = 1 | 2;
  busy.instrument.volSustain = 2;
  busy.instrument.panType = 1;
  busy.instrument.vibDepth = 6;
  busy.instrument.vibRate = 9;
  busy.instrument.vibSweep = 20;
  busy.instrument.fadeout = 300;

  const uint8_t effects[][2] = {{0, 0x37}, {4, 0x48}, {1, 0x03}, {3, 0x08}, {6, 0x21}, {7, 0x44}, {0xA, 0x10}, {0x19, 0x12}};
  busy.cells.assign(static_cast<size_t>(64) * channelCount, Cell{});
  for (int r = 0; r < 64; ++r) {
    for (int c = 0; c < channelCount; ++c) {
      Cell& cell = busy.cells[static_cast<size_t>(r) * channelCount + c];
      const uint8_t* effect = effects[(r + c) % 8];
      cell.note = static_cast<uint8_t>(r % 4 == 0 ? 25 + (r + 3 * c) % 48 : (r % 16 == 14 ? 97 : 0));
      cell.instrument = static_cast<uint8_t>(cell.note != 0 && cell.note != 97 ? 1 : 0);
      cell.volume = static_cast<uint8_t>(r % 2 == 0 ? 0x40 : 0x62);
      cell.effect = effect[0];
      cell.param = effect[1];
    }
  }
  busy.pattern.rows = 64;
  busy.pattern.packedSize = 1;
  busy.pattern.cells = busy.cells.data();
  busy.voices.assign(static_cast<size_t>(2) * channelCount, Voice{});
  busy.channels.assign(channelCount, Channel{});
  for (int c = 0; c < channelCount; ++c) busy.channels[c].voice = &busy.voices[2 * c];

  busy.song.patterns = &busy.pattern;
  busy.song.instruments = &busy.instrument;
  busy.song.numInstruments = 1;
  busy.song.numPatterns = 1;
  busy.song.songLength = 1;
  busy.song.numChannels = channelCount;
  busy.song.voices = busy.voices.data();
  busy.song.channels = busy.channels.data();
  busy.song.flags = linear ? 1 : 0;
  busy.song.speed = 6;
  busy.song.globalVolume = 64;
  SetTickFrames(busy.song, 125);
}

void BM_PlayTick(benchmark::State& state) {
  BusySong busy;
  LayBusySong(busy, static_cast<int>(state.range(0)), state.range(1) != 0);
  for (auto _ : state) {
    benchmark::DoNotOptimize(PlayTick(busy.song, false));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetLabel(state.range(1) != 0 ? "linear" : "amiga");
}
BENCHMARK(BM_PlayTick)->ArgsProduct({{4, 64}, {1, 0}});

}  // namespace
