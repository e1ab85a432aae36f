// Songs of arbitrary cells, envelopes and sample shapes play safely: every
// value the voices receive stays in range and no cell is addressed outside
// its pattern (the sanitizer build watches the memory).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "music/mix/mixer.h"
#include "music/sequencer.h"
#include "music/song.h"
#include "tests/music/song_fixture.h"

namespace {

struct Random {
  uint32_t state;
  uint32_t Next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
  uint32_t Below(uint32_t n) { return Next() % n; }
};

using Robustness = SongTest;

void Shape(Random& random, EnvelopePoint* points) {
  for (int i = 0; i < 12; ++i) {
    points[i].x = static_cast<uint16_t>(random.Below(4) == 0 ? random.Next() : i * random.Below(20));
    points[i].y = static_cast<uint16_t>(random.Below(4) == 0 ? random.Next() : random.Below(65));
  }
}

TEST_F(Robustness, ArbitrarySongsPlayWithinRange) {
  for (uint32_t seed = 1; seed <= 24; ++seed) {
    SetUp();
    Random random{seed};
    int channels = 1 + static_cast<int>(random.Below(6));
    std::vector<int> rows;
    int patternCount = 1 + static_cast<int>(random.Below(4));
    for (int p = 0; p < patternCount; ++p) rows.push_back(random.Below(5) == 0 ? 0 : 1 + random.Below(40));
    MakeSong(channels, rows, random.Below(2) == 0, static_cast<int>(random.Below(8)),
             static_cast<int>(random.Below(3) == 0 ? random.Below(40) : 32 + random.Below(224)));
    std::vector<uint8_t> orders;
    for (uint32_t i = 0, n = 1 + random.Below(6); i < n; ++i) orders.push_back(static_cast<uint8_t>(random.Below(patternCount)));
    SetOrders(orders);
    song().restartPosition = static_cast<uint16_t>(random.Below(8));

    int instruments = static_cast<int>(random.Below(4));
    for (int i = 0; i < instruments; ++i) {
      SampleSpec spec;
      spec.length = static_cast<int32_t>(random.Below(3000));
      spec.loopType = static_cast<uint8_t>(random.Below(4));
      spec.loopStart = spec.length > 0 ? static_cast<int32_t>(random.Below(spec.length)) : 0;
      spec.loopLength = spec.length - spec.loopStart;
      if (spec.loopType == 0 || spec.loopLength == 0) {
        spec.loopType = 0;
        spec.loopStart = 0;
        spec.loopLength = spec.length;
      }
      spec.volume = static_cast<uint8_t>(random.Next());
      spec.finetune = static_cast<int8_t>(random.Next());
      spec.panning = static_cast<uint8_t>(random.Next());
      spec.relativeNote = static_cast<int8_t>(random.Next());
      int number = AddInstrument(spec);
      Instrument& instrument = InstrumentAt(number);
      for (uint8_t& entry : instrument.keymap) entry = static_cast<uint8_t>(random.Below(3) == 0 ? random.Next() : 0);
      Shape(random, instrument.volEnvelope);
      Shape(random, instrument.panEnvelope);
      instrument.numVolPoints = static_cast<uint8_t>(random.Below(3) == 0 ? random.Next() : random.Below(13));
      instrument.numPanPoints = static_cast<uint8_t>(random.Below(3) == 0 ? random.Next() : random.Below(13));
      instrument.volSustain = static_cast<uint8_t>(random.Below(14));
      instrument.volLoopStart = static_cast<uint8_t>(random.Below(14));
      instrument.volLoopEnd = static_cast<uint8_t>(random.Below(14));
      instrument.panSustain = static_cast<uint8_t>(random.Below(14));
      instrument.panLoopStart = static_cast<uint8_t>(random.Below(14));
      instrument.panLoopEnd = static_cast<uint8_t>(random.Below(14));
      instrument.volType = static_cast<uint8_t>(random.Below(8));
      instrument.panType = static_cast<uint8_t>(random.Below(8));
      instrument.vibType = static_cast<uint8_t>(random.Below(5));
      instrument.vibSweep = static_cast<uint8_t>(random.Next());
      instrument.vibDepth = static_cast<uint8_t>(random.Next());
      instrument.vibRate = static_cast<uint8_t>(random.Next());
      instrument.fadeout = static_cast<uint16_t>(random.Next());
    }
    for (int p = 0; p < patternCount; ++p) {
      if (rows[p] == 0) continue;
      for (int r = 0; r < rows[p]; ++r) {
        for (int c = 0; c < channels; ++c) {
          if (random.Below(3) != 0) continue;
          Cell cell;
          cell.note = static_cast<uint8_t>(random.Below(4) == 0 ? random.Next() : random.Below(98));
          cell.instrument = static_cast<uint8_t>(random.Below(4) == 0 ? random.Next() : random.Below(instruments + 1));
          cell.volume = static_cast<uint8_t>(random.Next());
          cell.effect = static_cast<uint8_t>(random.Below(40));
          cell.param = static_cast<uint8_t>(random.Next());
          Put(p, r, c, cell);
        }
      }
    }
    Start();

    std::vector<int32_t> mix(2 * 4096);
    for (int tick = 0; tick < 4000; ++tick) {
      Tick();
      ASSERT_GE(song().tickFramesLeft, 1);
      ASSERT_LT(song().order, song().songLength) << "seed " << seed;
      for (int c = 0; c < channels; ++c) {
        const Voice& voice = *Ch(c).voice;
        ASSERT_GE(voice.volume, 0) << "seed " << seed;
        ASSERT_LE(voice.volume, 127) << "seed " << seed;
        ASSERT_GE(voice.panning, 0) << "seed " << seed;
        ASSERT_LE(voice.panning, 255) << "seed " << seed;
        ASSERT_LE(voice.targetLeft + voice.targetRight, 127) << "seed " << seed;
        ASSERT_GE(voice.targetLeft, 0) << "seed " << seed;
        ASSERT_GE(voice.targetRight, 0) << "seed " << seed;
      }
      if (tick % 16 == 0) {
        uint32_t frames = static_cast<uint32_t>(song().tickFramesLeft < 4096 ? song().tickFramesLeft : 4096);
        MixVoices(song(), mix.data(), frames);
      }
    }
  }
}

}  // namespace
