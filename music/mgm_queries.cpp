// What a song object holds, as the loader read it: the song's header,
// instruments, samples, patterns and cells, and what was odd about the file.
#include <cstring>

#include "music/mgm_song.h"
#include "music/module_format.h"

namespace mgm {
namespace {

const Pattern* PatternOf(const mgm_song* m, uint32_t pattern) {
  if (m == nullptr || m->song.patterns == nullptr || pattern >= m->song.numPatterns) return nullptr;
  return &m->song.patterns[pattern];
}

const Sample* SampleOf(const mgm_song* m, uint32_t instrument, uint32_t sample) {
  if (m == nullptr || m->song.instruments == nullptr || instrument >= (m->song.numInstruments & 0xFFu) ||
      sample >= kMaxInstrumentSamples)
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

// A stored name as text: up to the first zero, bytes outside printable
// ASCII shown as '?', trailing blanks dropped.
void NameText(char* out, const char* stored, int length) {
  int n = 0;
  for (int i = 0; i < length && stored[i] != 0; ++i) {
    const auto c = static_cast<unsigned char>(stored[i]);
    out[n++] = c >= 32 && c < 127 ? char(c) : '?';
  }
  while (n > 0 && out[n - 1] == ' ') --n;
  out[n] = '\0';
}

// The warning bits and the line that tells them (set at open).
void FillWarnings(const mgm_song& m, mgm_info& info) {
  info.warnings = m.warnings;
  std::memcpy(info.warning, m.warning, sizeof info.warning);
}

}  // namespace
}  // namespace mgm

using namespace mgm;

extern "C" {

int mgm_get_info(const mgm_song* song, mgm_info* info) {
  if (song == nullptr || info == nullptr) return MGM_ERROR_BAD_ARGUMENT;
  const Song& s = song->song;
  std::memset(info, 0, sizeof *info);
  std::memcpy(info->title, s.title, 20);
  NameText(info->tracker, s.tracker, sizeof s.tracker);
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
  info->duration_seconds = SongDuration(*const_cast<mgm_song*>(song));
  info->memory_bytes = song->memoryBytes;
  std::memcpy(info->order_table, s.orderTable, sizeof info->order_table);
  FillWarnings(*song, *info);
  info->format = ModuleFormatOfRules(s.rules).kind;
  std::memcpy(info->format_name, song->formatName, sizeof info->format_name - 1);
  return MGM_OK;
}

const char* mgm_get_message(const mgm_song* song) {
  if (song == nullptr || song->song.message == nullptr) return "";
  return song->song.message;
}

int mgm_get_instrument(const mgm_song* song, uint32_t index, mgm_instrument* out) {
  if (song == nullptr || out == nullptr || song->song.instruments == nullptr ||
      index >= (song->song.numInstruments & 0xFFu))
    return MGM_ERROR_BAD_ARGUMENT;
  const Instrument& in = song->song.instruments[index];
  std::memset(out, 0, sizeof *out);
  NameText(out->name, in.name, sizeof in.name);
  while (out->samples < kMaxInstrumentSamples && in.samples[out->samples] != nullptr) ++out->samples;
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
  NameText(out->name, s->name, sizeof s->name);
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
  std::memset(out, 0, sizeof *out);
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
  return static_cast<int>(ModuleFormatOfRules(song->song.rules).formatCell(c, text, text != nullptr ? size : 0));
}

}  // extern "C"
