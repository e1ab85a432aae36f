#include "music/seek_points.h"

#include <cstring>

#include "music/mix/mixer.h"
#include "music/seek_rows.h"
#include "music/sequencer.h"
#include "platform/memory.h"

namespace mgm {
namespace {

size_t RecordBytes(const mgm_song& m) { return SavedRecordBytes(m); }

// A saved state and its records, at a multiple of 16 bytes.
size_t StateBytes(const mgm_song& m) { return (sizeof(SavedState) + RecordBytes(m) + 15) / 16 * 16; }

void Keep(mgm_song& m, SeekPoint& point, uint64_t frame) {
  point.frame = frame;
  SaveState(m, *point.state);
}

// A voice nobody hears any more: of a song of paired voices (two a
// channel, no state of the format's own), not its channel's, and silent
// with nothing to ramp to. The channel's next note overwrites it whole
// before it plays.
bool Unheard(const mgm_song& m, const SeekPoint& point, int32_t index) {
  if (m.song.extraVoices != 0 || m.song.formatStateBytes != 0) return false;
  const Voice* voices = reinterpret_cast<const Voice*>(point.state->records);
  const Channel* channels = reinterpret_cast<const Channel*>(point.state->records + m.voiceBytes);
  const Voice& v = voices[index];
  return channels[index / 2].voice != m.song.voices + index && v.currentLeft == 0 && v.currentRight == 0 &&
         v.targetLeft == 0 && v.targetRight == 0;
}

// Whether the song goes on from `b` as from `a`: the same record (but for
// the passes counted), channels, pass record and finetunes, and the same
// voices but for those no longer heard.
bool SameCourse(const mgm_song& m, const SeekPoint& a, const SeekPoint& b) {
  Song song;
  std::memcpy(static_cast<void*>(&song), &b.state->song, sizeof song);
  song.passesDone = a.state->song.passesDone;
  if (std::memcmp(&song, &a.state->song, sizeof song) != 0) return false;
  const int32_t voices = static_cast<int32_t>(m.voiceBytes / sizeof(Voice));
  for (int32_t i = 0; i < voices; ++i) {
    if (Unheard(m, a, i) && Unheard(m, b, i)) continue;
    if (std::memcmp(a.state->records + i * sizeof(Voice), b.state->records + i * sizeof(Voice), sizeof(Voice)) != 0)
      return false;
  }
  return std::memcmp(a.state->records + m.voiceBytes, b.state->records + m.voiceBytes, RecordBytes(m) - m.voiceBytes) ==
         0;
}

// The first tick of mark `kind`'s row of a pass was just played at `frame`.
void KeepPassMark(mgm_song& m, SeekPoints& t, uint32_t kind, uint64_t frame) {
  if (t.period != 0) return;
  SeekPoint* marks = t.passMarks[kind];
  uint32_t& count = t.passMarkCount[kind];
  const uint32_t passes = m.song.passesDone;
  SeekPoint* last = count > 0 ? &marks[count - 1] : nullptr;
  if (last != nullptr && last->frame == frame) return;
  if (last == nullptr || last->state->song.passesDone + 1 != passes || last->frame > frame) {
    Keep(m, marks[0], frame);
    count = 1;
    return;
  }
  if (count == 2) {
    const SeekPoint earlier = marks[0];
    marks[0] = marks[1];
    marks[1] = earlier;
  }
  Keep(m, marks[1], frame);
  count = 2;
  if (SameCourse(m, marks[0], marks[1])) {
    t.period = marks[1].frame - marks[0].frame;
    t.periodStart = &marks[0];
  }
}

// The spacing doubled: the points between the new multiples go.
void Thin(SeekPoints& t) {
  t.spacing *= 2;
  uint32_t kept = 0;
  for (uint32_t i = 0; i < t.count; ++i) {
    if (t.points[i].frame % t.spacing == 0) {
      t.points[kept++] = t.points[i];
    } else {
      t.free[t.freeCount++] = t.points[i].state;
    }
  }
  t.count = kept;
}

// The song stands at `frame`, a multiple of the spacing.
void KeepPoint(mgm_song& m, SeekPoints& t, uint64_t frame) {
  uint32_t i = 0;
  while (i < t.count && t.points[i].frame < frame) ++i;
  if (i < t.count && t.points[i].frame == frame) return;
  if (t.freeCount == 0) {
    Thin(t);
    if (frame % t.spacing != 0) return;
    i = 0;
    while (i < t.count && t.points[i].frame < frame) ++i;
  }
  for (uint32_t k = t.count; k > i; --k) t.points[k] = t.points[k - 1];
  t.points[i].state = t.free[--t.freeCount];
  Keep(m, t.points[i], frame);
  ++t.count;
}

// The song, as the point left it, stands `passes` passes further on.
uint64_t Restore(mgm_song& m, const SeekPoint& point, uint64_t passes, uint64_t period) {
  LoadState(m, *point.state);
  m.song.passesDone += static_cast<uint32_t>(passes);
  m.ended = false;
  m.continuous = true;
  m.plainCourse = true;
  m.seekPoints->rowOfPass = 65;  // not known: no pass mark until the next pass
  return point.frame + passes * period;
}

// The song reaches the point before it ends with `limit` passes (0: never ends).
bool Reached(const SeekPoint& point, uint64_t passes, uint32_t limit) {
  return limit == 0 || point.state->song.passesDone + passes < limit;
}

}  // namespace

size_t SeekPointBytes(const mgm_song& m) { return (sizeof(SeekPoints) + 15) / 16 * 16 + (kMaxSeekPoints + 4) * StateBytes(m); }

SeekPoints* SongSeekPoints(mgm_song& m) {
  if (m.seekPoints != nullptr || m.seekPointsFailed) return m.seekPoints;
  void* memory = AllocateFromSongHeap(m.heap, SeekPointBytes(m));
  if (memory == nullptr) {
    m.seekPointsFailed = true;
    return nullptr;
  }
  std::memset(memory, 0, SeekPointBytes(m));
  auto* t = static_cast<SeekPoints*>(memory);
  unsigned char* room = static_cast<unsigned char*>(memory) + (sizeof(SeekPoints) + 15) / 16 * 16;
  const auto state = [&](uint32_t i) {
    auto* saved = reinterpret_cast<SavedState*>(room + i * StateBytes(m));
    saved->records = reinterpret_cast<unsigned char*>(saved + 1);
    return saved;
  };
  for (uint32_t i = 0; i < kMaxSeekPoints; ++i) t->free[t->freeCount++] = state(i);
  for (uint32_t kind = 0; kind < 2; ++kind)
    for (uint32_t i = 0; i < 2; ++i) t->passMarks[kind][i].state = state(kMaxSeekPoints + 2 * kind + i);
  t->spacing = kFirstSeekPointSeconds * m.rate;
  t->rowOfPass = 65;
  m.seekPoints = t;
  return t;
}

uint64_t RestoreNearestPoint(mgm_song& m, uint64_t goal, uint64_t at) {
  SeekPoints* t = m.seekPoints;
  // Points are of the render at the factors 1 and the mixer's own path: a
  // song's mixer controls change its voices' volumes (and filters' history).
  if (t == nullptr || m.retimed || m.song.mixControls != nullptr) return at;
  const uint32_t limit = PassLimit(m.repeat);
  const SeekPoint* best = nullptr;
  uint64_t bestFrame = at, bestPasses = 0;
  const auto consider = [&](const SeekPoint& point, uint64_t passes, uint64_t frame) {
    if (frame > bestFrame && frame <= goal && Reached(point, passes, limit)) {
      best = &point;
      bestFrame = frame;
      bestPasses = passes;
    }
  };
  for (uint32_t i = 0; i < t->count; ++i) consider(t->points[i], 0, t->points[i].frame);
  for (uint32_t kind = 0; kind < 2; ++kind)
    for (uint32_t i = 0; i < t->passMarkCount[kind]; ++i)
      consider(t->passMarks[kind][i], 0, t->passMarks[kind][i].frame);
  // Past the first of two passes that come alike: the same place in it.
  if (t->period != 0 && goal >= t->periodStart->frame + t->period) {
    const uint64_t start = t->periodStart->frame;
    const uint64_t passes = (goal - start) / t->period, inside = start + (goal - start) % t->period;
    consider(*t->periodStart, passes, start + passes * t->period);
    for (uint32_t i = 0; i < t->count; ++i)
      if (t->points[i].frame >= start && t->points[i].frame <= inside)
        consider(t->points[i], passes, t->points[i].frame + passes * t->period);
  }
  return best != nullptr ? Restore(m, *best, bestPasses, t->period) : at;
}

uint64_t RunThroughKeepingPoints(mgm_song& m, uint64_t at, uint64_t goal, uint64_t* ticks) {
  Song& s = m.song;
  const uint32_t limit = PassLimit(m.repeat);
  SeekPoints* t = m.plainCourse && !m.retimed && m.song.mixControls == nullptr ? SongSeekPoints(m) : nullptr;
  if (t != nullptr && at == 0) t->rowOfPass = -1;  // from the start: the first row is row 0 of pass 1
  while (at < goal) {
    if (s.tickFramesLeft <= 0) {
      const uint32_t passes = s.passesDone;
      const bool rowStart = s.tick == 0, firstLater = s.tick == 1;
      if (PlayTick(s, limit)) break;
      ++*ticks;
      // A quiet row's later ticks at once, up to the next point's frame.
      if (firstLater) {
        uint64_t most = goal - at;
        if (t != nullptr && (at / t->spacing + 1) * t->spacing - at < most) most = (at / t->spacing + 1) * t->spacing - at;
        const uint64_t run = RunQuietRowRest(s, m.mix, most, ticks);
        if (run != 0) {
          at += run;
          if (t != nullptr && at % t->spacing == 0) KeepPoint(m, *t, at);
          continue;
        }
      }
      if (t != nullptr && rowStart) t->rowOfPass = s.passesDone != passes ? 0 : t->rowOfPass + (t->rowOfPass < 65 ? 1 : 0);
      const uint32_t kind = t != nullptr && t->rowOfPass == kPassMarkRows[1] ? 1 : 0;
      if (t != nullptr && rowStart && t->rowOfPass == kPassMarkRows[kind]) {
        KeepPassMark(m, *t, kind, at);
        // The song repeats itself from here: on at once to the same place
        // in the pass of the goal.
        if (t->period != 0) {
          at = RestoreNearestPoint(m, goal, at);
          continue;
        }
      }
    }
    uint64_t n = static_cast<uint64_t>(s.tickFramesLeft);
    if (n > goal - at) n = goal - at;
    // Stopped at each multiple of the spacing on the way.
    if (t != nullptr) {
      const uint64_t next = (at / t->spacing + 1) * t->spacing;
      if (next - at < n) n = next - at;
    }
    AdvanceVoices(s, m.mix, static_cast<uint32_t>(n));
    s.tickFramesLeft -= static_cast<int32_t>(n);
    at += n;
    if (t != nullptr && at % t->spacing == 0) KeepPoint(m, *t, at);
  }
  return at;
}

}  // namespace mgm
