// The decoding interface: songs as objects, rendered into the caller's
// buffer at the caller's rate, with exact seeking.
#include "mgm.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "mg_version.h"
#include "music/format_rules.h"
#include "music/loader.h"
#include "music/mix/mix_conversion.h"
#include "music/module_format.h"
#include "music/sequencer.h"
#include "music/song.h"
#include "music/song_length.h"
#include "music/song_passes.h"
#include "music/song_render.h"
#include "music/source.h"
#include "platform/memory.h"

namespace {

using namespace mgm;

constexpr uint32_t kBlock = 1024;  // frames mixed at a time, from the song's start
constexpr uint32_t kDefaultRate = 48000;
// One pass is measured up to a day of music; a pass that long is cut there.
constexpr uint64_t kMeasureSeconds = 24 * 3600;

// The song's playing state: its record, the voices, channels and pass
// record in its heap, and every sample's finetune (the set-finetune effect
// changes it while playing).
struct SavedState {
  Song song;
  unsigned char* records;
};

}  // namespace

struct mgm_song {
  Song song;
  SongHeap* heap;
  uint32_t rate;
  int32_t repeat;
  // The song's course lies on the render from its start (no order seek
  // since): seeking forward may then go on from here.
  bool continuous;
  bool ended;
  uint64_t blockStart;  // frame (of the render from the start) where `mix` begins
  uint32_t blockFrames;  // frames held in `mix`
  uint32_t blockUsed;    // of them handed out
  uint64_t position;     // frames rendered, counting seeks
  double duration;
  size_t memoryBytes;
  uint32_t storedPatterns;  // patterns the file holds (the rest are blank)
  int32_t mix[2 * kBlock];
  int32_t muteScratch[2 * kBlock];  // where muted channels are mixed, unheard
  // The state right after loading (restored to seek back), and room to
  // keep the state while the duration is measured.
  SavedState* initial;
  size_t voiceBytes, channelBytes, passBytes, sampleCount;
  ModuleNames* names;
  const ModuleFormat* format;
  int32_t separation;  // stereo separation in percent, 0 ... 200
};

namespace {

uint32_t PassLimit(int32_t repeat) {
  if (repeat < 0) return 0;
  return static_cast<uint32_t>(repeat) + 1u;
}

void Fail(mgm_error* error, int code, const char* message) {
  if (error == nullptr) return;
  error->code = code;
  std::strncpy(error->message, message, sizeof error->message - 1);
  error->message[sizeof error->message - 1] = '\0';
}

int CodeOf(LoadFailure failure) {
  switch (failure) {
    case LoadFailure::NotModule: return MGM_ERROR_NOT_MODULE;
    case LoadFailure::Truncated: return MGM_ERROR_TRUNCATED;
    case LoadFailure::BeyondLimits: return MGM_ERROR_BEYOND_LIMITS;
    case LoadFailure::OutOfMemory: return MGM_ERROR_OUT_OF_MEMORY;
    case LoadFailure::CannotRead: return MGM_ERROR_CANNOT_READ;
    case LoadFailure::None: break;
  }
  return MGM_ERROR_NOT_MODULE;
}

// Every sample's finetune (the set-finetune effect changes it while playing).
template <typename Visit>
void ForEachSample(Song& song, Visit visit) {
  if (song.instruments == nullptr) return;
  const uint32_t instruments = song.numInstruments & 0xFF;
  for (uint32_t i = 0; i < instruments; ++i)
    for (Sample* s : song.instruments[i].samples)
      if (s != nullptr) visit(*s);
}

void CopySong(Song& to, const Song& from) { std::memcpy(static_cast<void*>(&to), &from, sizeof to); }

size_t RecordBytes(mgm_song& m) {
  return m.voiceBytes + m.channelBytes + m.passBytes + m.sampleCount + m.song.formatStateBytes;
}

int32_t VoiceCount(const Song& song) { return 2 * song.numChannels + song.extraVoices; }

void Save(mgm_song& m, SavedState& to) {
  unsigned char* at = to.records;
  std::memcpy(at, m.song.voices, m.voiceBytes);
  std::memcpy(at + m.voiceBytes, m.song.channels, m.channelBytes);
  if (m.passBytes != 0) std::memcpy(at + m.voiceBytes + m.channelBytes, m.song.playedRows, m.passBytes);
  unsigned char* finetune = at + m.voiceBytes + m.channelBytes + m.passBytes;
  ForEachSample(m.song, [&](Sample& s) { *finetune++ = static_cast<unsigned char>(s.finetune); });
  if (m.song.formatStateBytes != 0) std::memcpy(finetune, m.song.formatState, m.song.formatStateBytes);
  CopySong(to.song, m.song);
}

void Load(mgm_song& m, const SavedState& from) {
  const uint64_t muted = m.song.mutedChannels;
  CopySong(m.song, from.song);
  m.song.mutedChannels = muted;
  m.song.muteScratch = m.muteScratch;
  const unsigned char* at = from.records;
  std::memcpy(m.song.voices, at, m.voiceBytes);
  std::memcpy(m.song.channels, at + m.voiceBytes, m.channelBytes);
  if (m.passBytes != 0) std::memcpy(m.song.playedRows, at + m.voiceBytes + m.channelBytes, m.passBytes);
  const unsigned char* finetune = at + m.voiceBytes + m.channelBytes + m.passBytes;
  ForEachSample(m.song, [&](Sample& s) { s.finetune = static_cast<int8_t>(*finetune++); });
  if (m.song.formatStateBytes != 0) std::memcpy(m.song.formatState, finetune, m.song.formatStateBytes);
}

// Room for the state right after loading and for one more, and the first.
bool TakeSnapshot(mgm_song& m) {
  Song& song = m.song;
  m.voiceBytes = sizeof(Voice) * static_cast<size_t>(VoiceCount(song));
  m.channelBytes = sizeof(Channel) * static_cast<size_t>(song.numChannels);
  m.passBytes = song.playedRows != nullptr ? SongPassBytes(song.songLength) : 0;
  m.sampleCount = 0;
  ForEachSample(song, [&](Sample&) { ++m.sampleCount; });
  m.initial = static_cast<SavedState*>(std::calloc(2, sizeof(SavedState)));
  auto* records = static_cast<unsigned char*>(std::malloc(2 * RecordBytes(m) + 1));
  if (m.initial == nullptr || records == nullptr) {
    std::free(records);
    return false;
  }
  m.initial[0].records = records;
  m.initial[1].records = records + RecordBytes(m);
  Save(m, m.initial[0]);
  return true;
}

// Back to the state right after loading: the song at its start.
void Restart(mgm_song& m) {
  Load(m, m.initial[0]);
  m.continuous = true;
  m.ended = false;
  m.blockStart = 0;
  m.blockFrames = 0;
  m.blockUsed = 0;
  m.position = 0;
}

// One pass, measured by the sequencer alone the first time it is asked
// for, from the start; the song then goes on where it was.
double Duration(mgm_song& m) {
  if (m.duration >= 0) return m.duration;
  Save(m, m.initial[1]);
  Load(m, m.initial[0]);
  const uint64_t frames = MeasureSongFrames(m.song, 1, kMeasureSeconds * m.rate);
  Load(m, m.initial[1]);
  m.duration = static_cast<double>(frames) / m.rate;
  return m.duration;
}

void Release(mgm_song* m) {
  if (m == nullptr) return;
  if (m->heap != nullptr) DestroySongHeap(m->heap);
  if (m->initial != nullptr) std::free(m->initial[0].records);
  std::free(m->initial);
  std::free(m->names);
  m->~mgm_song();
  std::free(m);
}

mgm_song* Open(const void* image, uint32_t size, uint32_t kind, const mgm_options* options,
               mgm_error* error) {
  if (error != nullptr) Fail(error, MGM_OK, "");
  const uint32_t rate = options != nullptr && options->sample_rate != 0 ? options->sample_rate : kDefaultRate;
  const int32_t repeat = options != nullptr ? options->repeat : 0;
  if (rate < 8000 || rate > 192000) {
    Fail(error, MGM_ERROR_BAD_ARGUMENT, "the sample rate is outside 8000 ... 192000");
    return nullptr;
  }
  if (repeat < -1) {
    Fail(error, MGM_ERROR_BAD_ARGUMENT, "repeat is below -1");
    return nullptr;
  }
  void* memory = std::calloc(1, sizeof(mgm_song));
  auto* source = static_cast<ModuleSource*>(std::calloc(1, sizeof(ModuleSource)));
  auto* names = static_cast<ModuleNames*>(std::calloc(1, sizeof(ModuleNames)));
  mgm_song* m = memory != nullptr ? new (memory) mgm_song() : nullptr;
  SongHeap* heap = m != nullptr ? CreateSongHeap() : nullptr;
  if (m == nullptr || source == nullptr || names == nullptr || heap == nullptr) {
    if (heap != nullptr) DestroySongHeap(heap);
    if (m != nullptr) Release(m);
    std::free(source);
    std::free(names);
    Fail(error, MGM_ERROR_OUT_OF_MEMORY, "out of memory");
    return nullptr;
  }
  m->heap = heap;
  m->names = names;
  m->rate = rate;
  m->repeat = repeat;
  m->song.outputRate = rate;

  // The format is told by the image's first bytes, read through the source
  // its loader then reads from the start (a file stays open between).
  PrepareSource(*source, image, size, kind);
  uint8_t head[kProbeBytes];
  uint32_t imageBytes = 0;
  OpenSource(*source);
  if (IsSourceOpen(*source)) {
    imageBytes = MeasureSourceImage(*source);
    ReadSourceAt(*source, 0, head, static_cast<int32_t>(imageBytes < kProbeBytes ? imageBytes : kProbeBytes));
  }
  const ModuleFormat& format = ChooseModuleFormat(head, imageBytes);
  LoadReport report{};
  const bool loaded = format.load(m->song, *source, heap, report) != 0;
  if (loaded && IsSourceOpen(*source)) format.readNames(*source, m->song, *names);
  CloseSource(*source);
  std::free(source);
  if (!loaded) {
    Fail(error, CodeOf(report.failure), report.message[0] != 0 ? report.message : "not an XM module");
    Release(m);
    return nullptr;
  }
  m->format = &format;
  m->separation = m->song.rules->stereoSeparation;
  m->song.outputRate = rate;
  m->memoryBytes = report.heapBytes;
  m->storedPatterns = report.storedPatterns;
  if (!TakeSnapshot(*m)) {
    Fail(error, MGM_ERROR_OUT_OF_MEMORY, "out of memory");
    Release(m);
    return nullptr;
  }
  m->duration = -1;  // measured when first asked for
  Restart(*m);
  return m;
}

// The stereo separation on a mixed block: each frame's side (half the
// difference of left and right) scaled by percent / 100 (in 16.16 fixed
// point) about its middle. The mix is linear, so this is each voice's
// distance from the centre scaled alike (beyond 100 a side may go past the
// other, out of phase).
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

// Mixes (or with `advanceOnly` only runs through) the next block of the
// render from the start; false at the end. Blocks lie at multiples of 1024
// frames from the start, as the host operations' blocks do: a song that
// ended and plays on (a larger repeat) first fills up its block.
bool NextBlock(mgm_song& m, bool advanceOnly = false) {
  if (m.ended) return false;
  m.blockStart += m.blockFrames;
  const uint32_t want = kBlock - static_cast<uint32_t>(m.blockStart % kBlock);
  if (!advanceOnly) std::memset(m.mix, 0, sizeof m.mix);
  m.blockFrames = advanceOnly ? AdvanceSongFrames(m.song, m.mix, want, PassLimit(m.repeat))
                              : MixSongFrames(m.song, m.mix, want, PassLimit(m.repeat), nullptr);
  m.blockUsed = advanceOnly ? m.blockFrames : 0;
  if (!advanceOnly) SeparateStereo(m.mix, m.blockFrames, m.separation);
  if (m.blockFrames < want) m.ended = true;
  return m.blockFrames > 0;
}

// Runs through the blocks before the one holding `frame`, mixing nothing.
void SkipBlocksTo(mgm_song& m, uint64_t frame) {
  while (!m.ended && (m.blockStart + m.blockFrames) / kBlock < frame / kBlock) NextBlock(m, true);
}

// To frame `frame` of the render from the start.
void SeekFrame(mgm_song& m, uint64_t frame) {
  if (!m.continuous || frame < m.blockStart) Restart(m);
  SkipBlocksTo(m, frame);
  if (frame >= m.blockStart + m.blockFrames && !m.ended) NextBlock(m);
  const uint64_t end = m.blockStart + m.blockFrames;
  m.blockUsed = static_cast<uint32_t>((frame < end ? frame : end) - m.blockStart);
  m.position = frame < end ? frame : end;
}

template <typename Out, typename Convert>
size_t Render(mgm_song* m, Out* frames, size_t count, Convert convert) {
  if (m == nullptr || frames == nullptr) return 0;
  size_t done = 0;
  while (done < count) {
    if (m->blockUsed == m->blockFrames && !NextBlock(*m)) break;
    size_t n = m->blockFrames - m->blockUsed;
    if (n > count - done) n = count - done;
    convert(m->mix + 2 * m->blockUsed, frames + 2 * done, static_cast<uint32_t>(2 * n));
    m->blockUsed += static_cast<uint32_t>(n);
    done += n;
  }
  m->position += done;
  return done;
}

// The sample value a voice reads `k` strides (32 frames each) ahead, its
// loop followed; false past the end of a sample without loop.
bool ValueAhead(const Voice& v, uint32_t k, int32_t* value) {
  const Sample& s = *v.sample;
  if (s.length <= 0) return false;
  const uint64_t p = (uint64_t{v.position} << 32) | v.positionFraction;
  const uint64_t stride = v.step * 32;
  const int64_t moved = static_cast<int64_t>((stride * k) >> 32);
  int64_t i = static_cast<int64_t>(p >> 32) + (v.backward ? -moved : moved);
  const int64_t start = s.loopStart, length = s.loopLength, end = start + length;
  if (s.loopType == 1 && length > 0 && i >= end) i = start + (i - end) % length;
  if (s.loopType == 2 && length > 0 && (i >= end || i < start)) {
    int64_t off = (i - start) % (2 * length);
    if (off < 0) off += 2 * length;
    i = off < length ? start + off : start + 2 * length - 1 - off;
  }
  if (i < 0 || i >= s.length) return false;
  *value = s.data[i];
  return true;
}

uint32_t ChannelLevel(const Song& song, int c) {
  if ((song.mutedChannels >> c) & 1) return 0;
  int64_t level = 0;
  // A format's pool (extraVoices): every voice says its channel.
  const bool pool = song.extraVoices != 0;
  for (int k = 0; k < (pool ? VoiceCount(song) : 2); ++k) {
    const int index = pool ? k : 2 * c + k;
    const Voice& v = song.voices[index];
    if (v.sample == nullptr || index / 2 + v.channelFromPair != c) continue;
    const int64_t volume = int64_t{v.currentLeft > 0 ? v.currentLeft : 0} + (v.currentRight > 0 ? v.currentRight : 0);
    if (volume == 0) continue;
    int64_t sum = 0;
    for (uint32_t j = 0; j < 32; ++j) {
      int32_t x = 0;
      if (!ValueAhead(v, j, &x)) break;
      sum += x < 0 ? -int64_t{x} : x;
    }
    // A value x at applied volume c adds x * c / 2 to the mix, 16320 of
    // which make one output step.
    level += sum / 32 * volume / 32640;
  }
  return static_cast<uint32_t>(level < 32767 ? level : 32767);
}

const Pattern* PatternOf(const mgm_song* m, uint32_t pattern) {
  if (m == nullptr || m->song.patterns == nullptr || pattern >= m->song.numPatterns) return nullptr;
  return &m->song.patterns[pattern];
}

const Sample* SampleOf(const mgm_song* m, uint32_t instrument, uint32_t sample) {
  if (m == nullptr || m->song.instruments == nullptr || instrument >= (m->song.numInstruments & 0xFFu) ||
      sample >= 16)
    return nullptr;
  return m->song.instruments[instrument].samples[sample];
}

void FillEnvelope(mgm_envelope& e, const EnvelopePoint* points, uint8_t count, uint8_t type, uint8_t sustain,
                  uint8_t loopStart, uint8_t loopEnd) {
  e.points = count;
  for (int i = 0; i < 12; ++i) {
    e.x[i] = points[i].x;
    e.y[i] = points[i].y;
  }
  e.on = type & 1;
  e.sustain_on = (type >> 1) & 1;
  e.loop_on = (type >> 2) & 1;
  e.sustain = sustain;
  e.loop_start = loopStart;
  e.loop_end = loopEnd;
}

}  // namespace

extern "C" {

unsigned mgm_version(void) {
  return MG_VERSION_MAJOR * 10000u + MG_VERSION_MINOR * 100u + MG_VERSION_PATCH;
}

int mgm_probe(const void* data, size_t size) {
  const ModuleFormat* format = ProbeModuleFormat(static_cast<const uint8_t*>(data), size);
  return format != nullptr ? format->kind : MGM_FORMAT_NONE;
}

mgm_song* mgm_open_memory(const void* data, size_t size, const mgm_options* options, mgm_error* error) {
  if (data == nullptr) {
    Fail(error, MGM_ERROR_BAD_ARGUMENT, "no module data (a null pointer)");
    return nullptr;
  }
  if (size > 0x7FFFFFFFu) {
    Fail(error, MGM_ERROR_BEYOND_LIMITS, "the module is larger than 2 GB");
    return nullptr;
  }
  return Open(data, static_cast<uint32_t>(size), MUSIC_FROM_MEMORY, options, error);
}

mgm_song* mgm_open_file(const char* path, const mgm_options* options, mgm_error* error) {
  if (path == nullptr) {
    Fail(error, MGM_ERROR_BAD_ARGUMENT, "no file name (a null pointer)");
    return nullptr;
  }
  return Open(path, 0, MUSIC_FROM_FILE, options, error);
}

void mgm_close(mgm_song* song) { Release(song); }

size_t mgm_render_s16(mgm_song* song, int16_t* frames, size_t count) {
  return Render(song, frames, count, [](const int32_t* mix, int16_t* out, uint32_t values) {
    ConvertMixFast(mix, out, values, 32768, ActiveMixKernels());
  });
}

size_t mgm_render_f32(mgm_song* song, float* frames, size_t count) {
  return Render(song, frames, count, [](const int32_t* mix, float* out, uint32_t values) {
    // One 16-bit step is 16320 in the mix; 32768 steps make 1.0.
    constexpr float kScale = 1.0f / (16320.0f * 32768.0f);
    for (uint32_t i = 0; i < values; ++i) out[i] = static_cast<float>(mix[i]) * kScale;
  });
}

int mgm_get_info(const mgm_song* song, mgm_info* info) {
  if (song == nullptr || info == nullptr) return MGM_ERROR_BAD_ARGUMENT;
  const Song& s = song->song;
  std::memset(info, 0, sizeof *info);
  std::memcpy(info->title, s.title, 20);
  std::memcpy(info->tracker, song->names->tracker, 20);
  info->channels = static_cast<uint32_t>(s.numChannels);
  info->orders = s.songLength;
  info->patterns = s.numPatterns;
  info->instruments = s.numInstruments & 0xFFu;
  ForEachSample(const_cast<Song&>(s), [&](Sample&) { ++info->samples; });
  info->restart_order = s.restartPosition;
  info->initial_speed = s.defaultTempo;
  info->initial_bpm = s.defaultBpm;
  info->linear_frequencies = s.flags & 1;
  info->sample_rate = song->rate;
  // A const call on the song; measuring leaves it where it was.
  info->duration_seconds = Duration(*const_cast<mgm_song*>(song));
  info->memory_bytes = song->memoryBytes;
  std::memcpy(info->order_table, s.orderTable, sizeof info->order_table);
  info->format = song->format->kind;
  std::memcpy(info->format_name, song->names->formatName, sizeof info->format_name - 1);
  return MGM_OK;
}

int mgm_get_state(const mgm_song* song, mgm_state* state) {
  if (song == nullptr || state == nullptr) return MGM_ERROR_BAD_ARGUMENT;
  const Song& s = song->song;
  std::memset(state, 0, sizeof *state);
  state->order = static_cast<uint32_t>(s.order);
  state->pattern = s.order >= 0 && s.order < 256 ? s.orderTable[s.order] : 0;
  state->row = static_cast<uint32_t>(s.row);
  state->tick = static_cast<uint32_t>(s.tick);
  state->speed = static_cast<uint32_t>(s.speed);
  state->bpm = static_cast<uint32_t>(s.bpm);
  state->pass = s.passesDone + 1;
  state->ended = song->ended && song->blockUsed == song->blockFrames;
  state->position_seconds = static_cast<double>(song->position) / song->rate;
  state->channels = static_cast<uint32_t>(s.numChannels);
  for (int32_t i = 0; i < VoiceCount(s); ++i) state->voices += s.voices[i].sample != nullptr ? 1u : 0u;
  for (int c = 0; c < s.numChannels && c < MGM_MAX_CHANNELS; ++c) {
    const Channel& ch = s.channels[c];
    mgm_channel_state& out = state->channel[c];
    const bool started = ch.voice != nullptr && ch.voice->sample != nullptr;
    out.note = started ? ch.note + 1u : 0;
    out.instrument = started ? ch.instrument + 1u : 0;
    out.volume = static_cast<uint32_t>(ch.volume < 0 ? 0 : ch.volume > 64 ? 64 : ch.volume);
    out.panning = static_cast<uint32_t>(ch.panning < 0 ? 0 : ch.panning > 255 ? 255 : ch.panning);
    out.level = ChannelLevel(s, c);
    out.muted = static_cast<int>((s.mutedChannels >> c) & 1);
  }
  return MGM_OK;
}

const char* mgm_get_message(const mgm_song* song) {
  if (song == nullptr || song->names == nullptr || song->names->message == nullptr) return "";
  return song->names->message;
}

int mgm_get_instrument(const mgm_song* song, uint32_t index, mgm_instrument* out) {
  if (song == nullptr || out == nullptr || song->song.instruments == nullptr ||
      index >= (song->song.numInstruments & 0xFFu))
    return MGM_ERROR_BAD_ARGUMENT;
  const Instrument& in = song->song.instruments[index];
  std::memset(out, 0, sizeof *out);
  std::memcpy(out->name, song->names->instrument[index], sizeof out->name);
  while (out->samples < 16 && in.samples[out->samples] != nullptr) ++out->samples;
  out->fadeout = in.fadeout;
  FillEnvelope(out->volume_envelope, in.volEnvelope, in.numVolPoints, in.volType, in.volSustain, in.volLoopStart,
               in.volLoopEnd);
  FillEnvelope(out->panning_envelope, in.panEnvelope, in.numPanPoints, in.panType, in.panSustain, in.panLoopStart,
               in.panLoopEnd);
  out->vibrato_type = in.vibType;
  out->vibrato_sweep = in.vibSweep;
  out->vibrato_depth = in.vibDepth;
  out->vibrato_rate = in.vibRate;
  std::memcpy(out->keymap, in.keymap, sizeof out->keymap);
  return MGM_OK;
}

int mgm_get_sample(const mgm_song* song, uint32_t instrument, uint32_t sample, mgm_sample* out) {
  const Sample* s = SampleOf(song, instrument, sample);
  if (s == nullptr || out == nullptr) return MGM_ERROR_BAD_ARGUMENT;
  std::memset(out, 0, sizeof *out);
  std::memcpy(out->name, song->names->sample[instrument][sample], sizeof out->name);
  out->length = static_cast<uint32_t>(s->length);
  out->loop_start = static_cast<uint32_t>(s->loopStart);
  out->loop_length = static_cast<uint32_t>(s->loopLength);
  out->loop_type = s->loopType;
  out->bits = s->is16Bit ? 16 : 8;
  out->packed = s->packing == 0xAD;
  out->volume = s->volume;
  out->finetune = s->finetune;
  out->panning = s->panning;
  out->relative_note = s->relativeNote;
  return MGM_OK;
}

int mgm_get_pattern(const mgm_song* song, uint32_t pattern, mgm_pattern* out) {
  const Pattern* p = PatternOf(song, pattern);
  if (p == nullptr || out == nullptr) return MGM_ERROR_BAD_ARGUMENT;
  out->rows = p->rows;
  out->packed_bytes = p->packedSize;
  out->stored = pattern < song->storedPatterns;
  out->has_cells = p->cells != nullptr;
  return MGM_OK;
}

int mgm_get_cell(const mgm_song* song, uint32_t pattern, uint32_t row, uint32_t channel, mgm_cell* cell) {
  const Pattern* p = PatternOf(song, pattern);
  if (p == nullptr || cell == nullptr || row >= p->rows || channel >= static_cast<uint32_t>(song->song.numChannels))
    return MGM_ERROR_BAD_ARGUMENT;
  std::memset(cell, 0, sizeof *cell);
  if (p->cells == nullptr) return MGM_OK;
  const Cell& c = p->cells[static_cast<size_t>(row) * song->song.numChannels + channel];
  *cell = mgm_cell{c.note, c.instrument, c.volume, c.effect, c.param};
  return MGM_OK;
}

int mgm_format_cell(const mgm_song* song, uint32_t pattern, uint32_t row, uint32_t channel, char* text,
                    size_t size) {
  if (text != nullptr && size > 0) text[0] = '\0';
  mgm_cell cell{};
  if (mgm_get_cell(song, pattern, row, channel, &cell) != MGM_OK) return -1;
  const Cell c{cell.note, cell.instrument, cell.volume, cell.effect, cell.param};
  return static_cast<int>(song->format->formatCell(c, text, text != nullptr ? size : 0));
}

int mgm_seek_seconds(mgm_song* song, double seconds) {
  if (song == nullptr || !(seconds >= 0) || seconds > 1e9) return MGM_ERROR_BAD_ARGUMENT;
  SeekFrame(*song, static_cast<uint64_t>(std::floor(seconds * song->rate)));
  return MGM_OK;
}

int mgm_seek_order(mgm_song* song, uint32_t order, uint32_t row) {
  if (song == nullptr || order >= song->song.songLength) return MGM_ERROR_BAD_ARGUMENT;
  // Where the row first starts in the first pass: the sequencer alone.
  Restart(*song);
  Song& s = song->song;
  uint64_t frames = 0;
  bool found = false;
  const uint64_t limit = kMeasureSeconds * song->rate;
  while (frames < limit) {
    const bool rowStart = s.tick == 0;
    if (PlayTick(s, 1)) break;
    if (rowStart && s.order == static_cast<int32_t>(order) && s.row == static_cast<int32_t>(row)) {
      found = true;
      break;
    }
    frames += static_cast<uint64_t>(s.tickFramesLeft);
    s.tickFramesLeft = 0;
  }
  Restart(*song);
  if (found) {
    SeekFrame(*song, frames);
    return MGM_OK;
  }
  // Never reached by playing: a jump there from the song's start.
  s.nextOrder.store(static_cast<int32_t>(order), std::memory_order_relaxed);
  s.nextRow.store(static_cast<int32_t>(row), std::memory_order_relaxed);
  song->continuous = false;
  return MGM_OK;
}

void mgm_set_repeat(mgm_song* song, int32_t repeat) {
  if (song == nullptr) return;
  song->repeat = repeat < -1 ? -1 : repeat;
  // An ended song with passes left plays on from where it stopped.
  const uint32_t limit = PassLimit(song->repeat);
  if (song->ended && (limit == 0 || limit > song->song.passesDone)) song->ended = false;
}

int mgm_set_stereo_separation_percent(mgm_song* song, int percent) {
  if (song == nullptr || percent < 0 || percent > 200) return MGM_ERROR_BAD_ARGUMENT;
  song->separation = percent;
  return MGM_OK;
}

void mgm_set_channel_mute(mgm_song* song, uint32_t channel, int muted) {
  if (song == nullptr || channel >= static_cast<uint32_t>(song->song.numChannels)) return;
  const uint64_t bit = uint64_t{1} << channel;
  song->song.mutedChannels = muted ? (song->song.mutedChannels | bit) : (song->song.mutedChannels & ~bit);
}

}  // extern "C"
