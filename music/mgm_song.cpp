// The song object: opening it with a loader, the state it restarts from,
// the blocks it mixes from the start, and rendering them into the caller's
// buffer.
#include "music/mgm_song.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "music/mix/mix_conversion.h"
#include "music/mix/mixer.h"
#include "music/song_passes.h"
#include "music/song_render.h"
#include "music/source.h"
#include "platform/memory.h"

namespace mgm {
namespace {

void CopySong(Song& to, const Song& from) { std::memcpy(static_cast<void*>(&to), &from, sizeof to); }

size_t RecordBytes(const mgm_song& m) { return SavedRecordBytes(m); }

// Room for the state right after loading and for one more, and the first.
bool TakeSnapshot(mgm_song& m) {
  Song& song = m.song;
  m.voiceBytes = sizeof(Voice) * static_cast<size_t>(2 * song.numChannels + song.extraVoices);
  m.channelBytes = sizeof(Channel) * static_cast<size_t>(song.numChannels);
  m.passBytes = song.playedRows != nullptr ? SongPassBytes(song.songLength) : 0;
  m.sampleCount = 0;
  ForEachSample(song, [&](Sample&) { ++m.sampleCount; });
  m.initial = static_cast<SavedState*>(std::calloc(2, sizeof(SavedState)));
  // The state's tick marks after the records, in the same allocation.
  const size_t marksAt = (2 * RecordBytes(m) + 1 + alignof(ChannelMark) - 1) / alignof(ChannelMark) * alignof(ChannelMark);
  const size_t channels = song.numChannels > 0 ? static_cast<size_t>(song.numChannels) : 1;
  auto* records = static_cast<unsigned char*>(std::malloc(marksAt + kStateMarks * channels * sizeof(ChannelMark)));
  if (m.initial == nullptr || records == nullptr) {
    std::free(records);
    return false;
  }
  m.channelMarks = reinterpret_cast<ChannelMark*>(records + marksAt);
  m.initial[0].records = records;
  m.initial[1].records = records + RecordBytes(m);
  SaveState(m, m.initial[0]);
  return true;
}

void SetOutOfMemory(LoadReport& report) {
  static const char kMessage[] = "out of memory";
  report.failure = LoadFailure::OutOfMemory;
  std::memcpy(report.message, kMessage, sizeof kMessage);
}

// The stereo separation on a mixed block: each frame's side (half the
// difference of left and right) scaled by percent / 100 (in 16.16 fixed
// point) about its middle. The mix is linear, so this is each voice's
// distance from the centre scaled alike (beyond 100 a side may go past the
// other, out of phase). The decoding interface's alone: the host
// operations play XM, at 100.
int32_t ClampToMix(int64_t value) {
  return static_cast<int32_t>(value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : value);
}

void SeparateStereo(int32_t* mix, uint32_t frames, int32_t percent) {
  if (percent == 100) return;
  const int64_t scale = int64_t{percent} * 65536 / 100;
  if (percent < 100) {
    // Each side then stays between the two: nothing to clamp.
    for (uint32_t i = 0; i < frames; ++i) {
      const int64_t left = mix[2 * i], right = mix[2 * i + 1];
      const int64_t middle = left + right, side = ((left - right) * scale) >> 16;
      mix[2 * i] = static_cast<int32_t>((middle + side) >> 1);
      mix[2 * i + 1] = static_cast<int32_t>((middle - side) >> 1);
    }
    return;
  }
  for (uint32_t i = 0; i < frames; ++i) {
    const int64_t left = mix[2 * i], right = mix[2 * i + 1];
    const int64_t middle = left + right, side = ((left - right) * scale) >> 16;
    mix[2 * i] = ClampToMix((middle + side) >> 1);
    mix[2 * i + 1] = ClampToMix((middle - side) >> 1);
  }
}


// Hands `frames` frames of the mix to `out`, `kChannels` values a frame: as
// they are at unity gain in stereo (the default path), else folded to mono
// ((left + right) / 2) and scaled by the gain, a piece at a time.
template <int kChannels, typename Out, typename Convert>
void HandOut(const mgm_song& m, const int32_t* mix, Out* out, uint32_t frames, Convert convert) {
  if (kChannels == 2 && m.gainMillibel == 0) {
    convert(mix, out, 2 * frames);
    return;
  }
  constexpr uint32_t kPiece = 256;
  int32_t piece[2 * kPiece + 2];
  while (frames > 0) {
    const uint32_t n = frames < kPiece ? frames : kPiece;
    for (uint32_t f = 0; f < n; ++f) {
      for (int c = 0; c < kChannels; ++c) {
        int64_t v = kChannels == 2 ? mix[2 * f + c] : (int64_t{mix[2 * f]} + mix[2 * f + 1]) >> 1;
        if (m.gainMillibel != 0) v = (v * m.gainFactor + 32768) >> 16;
        piece[kChannels * f + c] = static_cast<int32_t>(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
      }
    }
    // The conversion takes an even count of values.
    const uint32_t values = kChannels * n;
    piece[values] = 0;
    if (values % 2 == 0) {
      convert(piece, out, values);
    } else {
      Out last[2];
      if (values > 1) convert(piece, out, values - 1);
      convert(piece + values - 1, last, 2);
      out[values - 1] = last[0];
    }
    mix += 2 * n;
    out += values;
    frames -= n;
  }
}

template <int kChannels, typename Out, typename Convert>
size_t Render(mgm_song* m, Out* frames, size_t count, Convert convert) {
  if (m == nullptr) return 0;
  m->lastError = frames == nullptr ? MGM_ERROR_BAD_ARGUMENT : MGM_OK;
  if (frames == nullptr) return 0;
  size_t done = 0;
  while (done < count) {
    if (m->blockUsed == m->blockFrames && MixDecodedBlock(*m) == 0) break;
    size_t n = m->blockFrames - m->blockUsed;
    if (n > count - done) n = count - done;
    HandOut<kChannels>(*m, m->mix + 2 * m->blockUsed, frames + kChannels * done, static_cast<uint32_t>(n), convert);
    m->blockUsed += static_cast<uint32_t>(n);
    done += n;
  }
  m->position += done;
  if (done > 0) m->positionFresh = false;
  return done;
}

void ConvertS16(const int32_t* mix, int16_t* out, uint32_t values) {
  ConvertMixValues(mix, out, values, 32768, ActiveMixKernels());
}

void ConvertF32(const int32_t* mix, float* out, uint32_t values) {
  // One 16-bit step is 16320 in the mix; 32768 steps make 1.0.
  constexpr float kScale = 1.0f / (16320.0f * 32768.0f);
  for (uint32_t i = 0; i < values; ++i) out[i] = static_cast<float>(mix[i]) * kScale;
}

}  // namespace

// The format's own playing state (IT's) comes last.
size_t SavedRecordBytes(const mgm_song& m) {
  return m.voiceBytes + m.channelBytes + m.passBytes + m.sampleCount + m.song.formatStateBytes;
}

uint32_t PassLimit(int32_t repeat) {
  if (repeat < 0) return 0;
  return static_cast<uint32_t>(repeat) + 1u;
}

void SaveState(mgm_song& m, SavedState& to) {
  unsigned char* at = to.records;
  std::memcpy(at, m.song.voices, m.voiceBytes);
  std::memcpy(at + m.voiceBytes, m.song.channels, m.channelBytes);
  if (m.passBytes != 0) std::memcpy(at + m.voiceBytes + m.channelBytes, m.song.playedRows, m.passBytes);
  unsigned char* finetune = at + m.voiceBytes + m.channelBytes + m.passBytes;
  ForEachSample(m.song, [&](Sample& s) { *finetune++ = static_cast<unsigned char>(s.finetune); });
  if (m.song.formatStateBytes != 0) std::memcpy(finetune, m.song.formatState, m.song.formatStateBytes);
  CopySong(to.song, m.song);
}

void LoadState(mgm_song& m, const SavedState& from) {
  // The settings stay: the muted channels, the rate the pitch factor sets
  // and the mixer's controls.
  const uint64_t muted = m.song.mutedChannels;
  const uint32_t outputRate = m.song.outputRate;
  const MixControls* controls = m.song.mixControls;
  CopySong(m.song, from.song);
  m.song.mutedChannels = muted;
  m.song.outputRate = outputRate;
  m.song.mixControls = controls;
  m.song.muteScratch = m.muteScratch;
  const unsigned char* at = from.records;
  std::memcpy(m.song.voices, at, m.voiceBytes);
  std::memcpy(m.song.channels, at + m.voiceBytes, m.channelBytes);
  if (m.passBytes != 0) std::memcpy(m.song.playedRows, at + m.voiceBytes + m.channelBytes, m.passBytes);
  const unsigned char* finetune = at + m.voiceBytes + m.channelBytes + m.passBytes;
  ForEachSample(m.song, [&](Sample& s) { s.finetune = static_cast<int8_t>(*finetune++); });
  if (m.song.formatStateBytes != 0) std::memcpy(m.song.formatState, finetune, m.song.formatStateBytes);
}

void Restart(mgm_song& m) {
  LoadState(m, m.initial[0]);
  m.continuous = true;
  m.ended = false;
  m.blockStart = 0;
  m.blockFrames = 0;
  m.blockUsed = 0;
  m.position = 0;
  m.positionFresh = true;
  m.plainCourse = true;
  if (m.channelMarks != nullptr) ResetMarks(m);
}

void CloseSong(mgm_song* m) {
  if (m == nullptr) return;
  if (m->heap != nullptr) DestroySongHeap(m->heap);
  if (m->initial != nullptr) std::free(m->initial[0].records);
  std::free(m->initial);
  m->~mgm_song();
  std::free(m);
}

mgm_song* OpenSong(const void* image, uint32_t sizeOrModule, uint32_t flags, uint32_t rate, int32_t repeat,
                   ModuleLoader load, LoadReport& report) {
  report = LoadReport{};
  void* memory = std::calloc(1, sizeof(mgm_song));
  auto* source = static_cast<ModuleSource*>(std::calloc(1, sizeof(ModuleSource)));
  mgm_song* m = memory != nullptr ? new (memory) mgm_song() : nullptr;
  SongHeap* heap = m != nullptr ? CreateSongHeap() : nullptr;
  if (m == nullptr || source == nullptr || heap == nullptr) {
    if (heap != nullptr) DestroySongHeap(heap);
    if (m != nullptr) CloseSong(m);
    std::free(source);
    SetOutOfMemory(report);
    return nullptr;
  }
  m->heap = heap;
  m->rate = rate;
  m->repeat = repeat;
  m->song.outputRate = rate;

  PrepareSource(*source, image, sizeOrModule, flags);
  const bool loaded = load(m->song, *source, heap, report) != 0;
  CloseSource(*source);
  std::free(source);
  if (!loaded) {
    CloseSong(m);
    return nullptr;
  }
  m->song.outputRate = rate;
  m->memoryBytes = report.heapBytes;
  m->storedPatterns = report.storedPatterns;
  m->idText = report.idText;
  m->cutPattern = report.cutPattern;
  m->continuous = true;
  return m;
}

bool MakeSeekable(mgm_song& m) {
  if (!TakeSnapshot(m)) return false;
  // Each sample's peak, which bounds its voices' sums more tightly.
  ForEachSample(m.song, [](Sample& s) { s.peakHeadroom = PeakHeadroomOf(s); });
  m.duration = -1;  // measured when first asked for
  m.tempoFactor = m.pitchFactor = 1;
  m.tempo1024 = 1024;
  Restart(m);
  return true;
}

// A song that ended and plays on (a larger repeat) first fills up its
// block, as the host operations' blocks lie.
uint32_t MixNextBlock(mgm_song& m, int32_t* mix, std::atomic<uint32_t>* timeMs) {
  std::memset(mix, 0, sizeof m.mix);
  if (m.ended) return 0;
  m.blockStart += m.blockFrames;
  // (The low 32 bits decide the frame within the block.)
  const uint32_t want = kSongBlock - static_cast<uint32_t>(m.blockStart) % kSongBlock;
  m.blockFrames = MixPairedSongFrames(m.song, mix, want, PassLimit(m.repeat), timeMs);
  m.blockUsed = 0;
  if (m.blockFrames < want) m.ended = true;
  return m.blockFrames;
}

uint32_t MixDecodedBlock(mgm_song& m) {
  const uint32_t frames = MixMarkedBlock(m);
  SeparateStereo(m.mix, frames, m.separation);
  return frames;
}

bool SkipNextBlock(mgm_song& m) {
  if (m.ended) return false;
  m.blockStart += m.blockFrames;
  const uint32_t want = kSongBlock - static_cast<uint32_t>(m.blockStart) % kSongBlock;
  m.blockFrames = AdvanceSongFrames(m.song, m.mix, want, PassLimit(m.repeat));
  m.blockUsed = m.blockFrames;
  if (m.blockFrames < want) m.ended = true;
  return m.blockFrames > 0;
}

}  // namespace mgm

using namespace mgm;

extern "C" {

void mgm_close(mgm_song* song) { CloseSong(song); }

size_t mgm_render_s16(mgm_song* song, int16_t* frames, size_t count) {
  return Render<2>(song, frames, count, ConvertS16);
}

size_t mgm_render_f32(mgm_song* song, float* frames, size_t count) {
  return Render<2>(song, frames, count, ConvertF32);
}

size_t mgm_render_mono_s16(mgm_song* song, int16_t* frames, size_t count) {
  return Render<1>(song, frames, count, ConvertS16);
}

size_t mgm_render_mono_f32(mgm_song* song, float* frames, size_t count) {
  return Render<1>(song, frames, count, ConvertF32);
}

int mgm_set_repeat(mgm_song* song, int32_t repeat) {
  if (song == nullptr) return MGM_ERROR_BAD_ARGUMENT;
  song->lastError = repeat < -1 ? MGM_ERROR_BAD_ARGUMENT : MGM_OK;
  if (repeat < -1) return MGM_ERROR_BAD_ARGUMENT;
  song->repeat = repeat;
  // An ended song with passes left plays on from where it stopped.
  const uint32_t limit = PassLimit(song->repeat);
  if (song->ended && (limit == 0 || limit > song->song.passesDone)) song->ended = false;
  return MGM_OK;
}

int mgm_set_stereo_separation_percent(mgm_song* song, int percent) {
  if (song == nullptr) return MGM_ERROR_BAD_ARGUMENT;
  if (percent < 0 || percent > 200) return song->lastError = MGM_ERROR_BAD_ARGUMENT;
  song->separation = percent;
  song->lastError = MGM_OK;
  return MGM_OK;
}

int mgm_set_channel_mute(mgm_song* song, uint32_t channel, int muted) {
  if (song == nullptr) return MGM_ERROR_BAD_ARGUMENT;
  song->lastError = channel < static_cast<uint32_t>(song->song.numChannels) ? MGM_OK : MGM_ERROR_BAD_ARGUMENT;
  if (song->lastError != MGM_OK) return song->lastError;
  const uint64_t bit = uint64_t{1} << channel;
  song->song.mutedChannels = muted ? (song->song.mutedChannels | bit) : (song->song.mutedChannels & ~bit);
  return MGM_OK;
}

}  // extern "C"
