// The decoding interface's song object (mgm_song of mgm.h) and the internal
// steps over it: opening with a chosen loader, the blocks it mixes from the
// song's start, and the snapshot it restarts from. The host operations pump
// one of these too.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "mgm.h"
#include "music/loader.h"
#include "music/mix/mix_resample.h"
#include "music/song.h"

struct SongHeap;

namespace mgm {

struct SeekPoints;

constexpr uint32_t kSongBlock = 1024;  // frames mixed at a time, from the song's start
// One pass is measured up to a day of music; a pass that long is cut there.
constexpr uint64_t kMeasureSeconds = 24 * 3600;
constexpr uint64_t kNotReached = ~uint64_t{0};

// The song's playing state: its record, and the voices, channels, pass
// record and every sample's finetune (the set-finetune effect changes it
// while playing), kept in `records`.
struct SavedState {
  Song song;
  unsigned char* records;
};

// Loads a prepared source into a song (LoadModule for XM). The open takes
// the loader to use, so a program names only the formats it plays.
using ModuleLoader = int (*)(Song& song, ModuleSource& source, SongHeap* heap, LoadReport& report);

// The song's position as a tick starts: what mgm_get_state reports for the
// frames from `frame` (within the block) on. Ticks start at least 19 frames
// apart (bpm 255 at 8000 Hz, four times the tempo), so a block holds fewer
// than kStateMarks of them.
constexpr uint32_t kStateMarks = 64;
struct StateMark {
  uint32_t frame;
  int32_t order, row, tick, speed, bpm;
  uint32_t pass;
  uint32_t voices;  // voices sounding
};
// A voice as a tick starts: what its level, sample and frequency are read
// from (the reading is left to mgm_get_state, so a tick costs a copy).
struct VoiceMark {
  const Sample* sample;
  uint64_t step;
  uint32_t position, positionFraction;
  int32_t currentLeft, currentRight;
  uint8_t backward;
};
// A channel as a tick starts (one per channel for each StateMark).
struct ChannelMark {
  uint8_t note, instrument, noteInstrument, volume, panning;
  uint8_t playing;  // which of `voices` the channel plays on (0, 1), 2 for none
  VoiceMark voices[2];
  // With a voice pool (song.extraVoices) `voices` holds the channel's own
  // voice alone; what the others naming it add to each side (the notes it
  // left sounding) is read as the tick starts.
  int64_t otherLeft, otherRight;
};

}  // namespace mgm

struct mgm_song {
  mgm::Song song;
  SongHeap* heap;
  uint32_t rate;
  int32_t repeat;
  // The song's course lies on the render from its start (no order seek
  // since): seeking forward may then go on from here.
  bool continuous;
  bool ended;
  bool idText;              // the file started with the whole ID text
  uint32_t cutPattern;      // 1 + the first pattern whose packed data ended early, or 0
  uint64_t blockStart;      // frame (of the render from the start) where `mix` begins
  uint32_t blockFrames;     // frames held in `mix`
  uint32_t blockUsed;       // of them handed out
  uint64_t position;        // frames rendered, counting seeks
  double duration;          // one pass in seconds; below 0 until measured
  size_t memoryBytes;
  uint32_t storedPatterns;  // patterns the file holds (the rest are blank)
  uint32_t warnings;        // MGM_WARNING_* bits, and the line that tells them
  char warning[128];
  // The first pass measured once: the frame where each order's row first
  // starts (kNotReached for none), 256 a order, and whether it is filled.
  uint64_t* rowFrames;
  bool measured;
  int32_t mix[2 * mgm::kSongBlock];
  int32_t muteScratch[2 * mgm::kSongBlock];  // where muted channels are mixed, unheard
  // The state right after loading (restored to seek back), and room to
  // keep the state while the duration is measured (null until MakeSeekable).
  mgm::SavedState* initial;
  size_t voiceBytes, channelBytes, passBytes, sampleCount;
  // The code of the last render, seek or setting on the song (mgm_last_error).
  int lastError;
  // Render controls (mgm_controls.cpp): the gain in millibel, 0 for unity
  // (the mix handed out as it is), and as a factor of 65536.
  int32_t gainMillibel;
  int64_t gainFactor;
  // Tempo and pitch factors (1 by default), the tempo in 1/1024 steps;
  // `retimed` once either is not 1: the ticks then take their lengths from
  // PlayTimedTick (the pitch moves Song::outputRate, not the ticks).
  double tempoFactor, pitchFactor;
  uint32_t tempo1024;
  bool retimed;
  // Where each tick of the block in `mix` started (the first: the tick in
  // progress at the block's start), so the state is that of the last frame
  // handed out; `channelMarks` holds numChannels records per mark (null for
  // the host operations' song, which reports no state).
  mgm::StateMark marks[mgm::kStateMarks];
  uint32_t markCount;
  // No frame handed out since the song opened or sought: the state then
  // describes the frame to come.
  bool positionFresh;
  mgm::ChannelMark* channelMarks;
  // Saved states along the render from the start (seek_points.h), made in
  // the song's heap when a seek first runs through it (null before, and when
  // no memory was left: `seekPointsFailed`); `plainCourse` while the song's
  // state lies on that render at the factors 1 (a restart or a point
  // restored, until a factor or a mixer control is set), so points may be
  // kept; none are kept or restored while the mixer has controls. `seekTicks`
  // counts the ticks seeks have passed (played in full, or run at once in a
  // quiet row, seek_rows.h).
  mgm::SeekPoints* seekPoints;
  bool seekPointsFailed;
  bool plainCourse;
  uint64_t seekTicks;
  // The decoding interface's: the format's name as its loader gave it, the
  // file cut short (read as silence past its end), and the stereo
  // separation in percent (0 ... 200) its blocks are rendered at.
  char formatName[48];
  bool truncated;
  uint32_t silentInstruments;  // instruments it cannot play (LoadReport's)
  int32_t separation;
  // The interpolation and channel volumes (mgm_controls.cpp), bound on
  // the first setting; song.mixControls points here while one is not the
  // default.
  mgm::MixControls controls;
};

namespace mgm {

// A song from a source (PrepareSource's image, size or module and flags)
// read by `load`, at `rate` (8000 ... 192000) and `repeat` (-1 ... ),
// both checked by the caller, ready to render from its start. Null when it
// does not load; `report` says why (the loader's report, or out of memory).
mgm_song* OpenSong(const void* image, uint32_t sizeOrModule, uint32_t flags, uint32_t rate, int32_t repeat,
                   ModuleLoader load, LoadReport& report);
// Keeps the state right after loading, so the song can seek, measure its
// length and mute channels (the decoding interface's songs); false when
// memory ran out. Only a song that plays straight on (the host
// operations') goes without.
bool MakeSeekable(mgm_song& m);
// Frees the song (null is fine).
void CloseSong(mgm_song* song);

// Passes the sequencer plays before the song ends (0: for ever).
uint32_t PassLimit(int32_t repeat);

// Mixes the next block of the render from the start into `mix` (room for
// kSongBlock frames, zeroed first, also once the song has ended); returns the frames mixed, fewer than
// the block's at the song's end, 0 once it has ended. Blocks lie at
// multiples of kSongBlock frames from the start. `timeMs`, when given,
// gains the milliseconds mixed (as MixSongFrames counts them). For a song
// of paired voices (MixPairedVoices): the host operations', which open XM
// alone.
uint32_t MixNextBlock(mgm_song& m, int32_t* mix, std::atomic<uint32_t>* timeMs);
// The decoding interface's block: the next one into m.mix, at the song's
// stereo separation.
uint32_t MixDecodedBlock(mgm_song& m);
// The same block run through without mixing (for seeking); handed out whole.
bool SkipNextBlock(mgm_song& m);

// MixNextBlock and SkipNextBlock for the decoding interface: the same
// blocks, bit for bit, keeping where each tick starts (mgm_state.cpp).
uint32_t MixMarkedBlock(mgm_song& m);
bool SkipMarkedBlock(mgm_song& m);
// The marks as the song stands now: one, at the block's start.
void ResetMarks(mgm_song& m);
// The same after running through ticks without marks (a seek's skip).
void MarkTickInProgress(mgm_song& m);
// PlayTick with the tick's length at the song's tempo factor (as PlayTick
// gives it while the factors are 1), mgm_controls.cpp; PlayTimingTick's
// course alone with `timingOnly`.
bool PlayTimedTick(mgm_song& m, uint32_t passLimit, bool timingOnly = false);


// Back to the state right after loading: the song at its start.
void Restart(mgm_song& m);
// The bytes of a SavedState's records: voices, channels, pass record,
// finetunes, the format's playing state.
size_t SavedRecordBytes(const mgm_song& m);
// Keeps the song's state in `to` and brings it back.
void SaveState(mgm_song& m, SavedState& to);
void LoadState(mgm_song& m, const SavedState& from);
// One pass in seconds, measured by the sequencer alone the first time it
// is asked for; the song then goes on where it was.
double SongDuration(mgm_song& m);
// The first pass's length and row map (rowFrames), measured once
// (mgm_seek.cpp).
void MeasureFirstPass(mgm_song& m);

// Calls visit(Sample&) for every sample of every instrument.
template <typename Visit>
void ForEachSample(Song& song, Visit visit) {
  if (song.instruments == nullptr) return;
  const uint32_t instruments = song.numInstruments & 0xFF;
  for (uint32_t i = 0; i < instruments; ++i)
    for (Sample* s : song.instruments[i].samples)
      if (s != nullptr) visit(*s);
}

}  // namespace mgm
