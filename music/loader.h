// Loads a prepared module source into a song.
#pragma once
#include <cstddef>
#include <cstdint>

struct SongHeap;

namespace mgm {

struct ModuleSource;
struct Song;

// Why a module was refused.
enum class LoadFailure : uint8_t { None, NotModule, Truncated, BeyondLimits, OutOfMemory, CannotRead };

// What a load reports besides its result.
struct LoadReport {
  LoadFailure failure;
  char message[160];  // why it failed (one short English line), or ""
  std::size_t heapBytes;  // bytes taken from the heap
  bool idText;              // the image starts with the whole ID text (or the format has none)
  uint32_t storedPatterns;  // patterns the file stores (the rest are blank)
  uint32_t cutPattern;      // 1 + the first pattern whose packed data ends before its last row, or 0
  // The image ended before the data it states: the rest was read as zeros.
  bool truncated;
  // The format's name for mgm_info.format_name ("ProTracker MOD (M.K.)" ...),
  // filled by the format layer's loaders.
  char formatName[48];
  // Instruments of a kind the player does not play (an S3M's Adlib ones),
  // kept silent.
  uint32_t silentInstruments;
  // A MOD's or S3M's loader: the image's bytes, the bytes its headers
  // announce (up to the end of the last pattern or sample data), and the
  // first pattern and the first instrument (from 1) whose data the image
  // cuts short, 0 for none; the open tells a cut file with them.
  uint64_t imageBytes, announcedBytes;
  uint32_t firstCutPattern, firstCutInstrument;
};

// Reads an XM module (module_format.h lists the other formats' loaders; the
// XM one there also names the format and the rules).
// Nonzero when the song is ready to play; 0 when the module was rejected or
// memory ran out. Opens and reads `source` (the caller closes it) and
// allocates from `heap`.
int LoadModule(Song& song, ModuleSource& source, SongHeap* heap, LoadReport& report);

// A load's reason text: `format` with each "%ld" replaced by the next of
// the numbers (every loader words its refusals so; no printf, which would
// cost the Windows presentation some 30 KB).
void FormatLoadReason(char (&message)[160], const char* format, const long long (&numbers)[3]);

// Leaves the song pointing into no heap: no patterns, instruments, voices,
// channels or passes. Before a song heap is destroyed, and for a rejected
// module.
void DetachSong(Song& song);

}  // namespace mgm
