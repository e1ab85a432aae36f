// One module format as the player knows it: how its first bytes are told
// apart, its loader, the texts it keeps beside the song, the rules it plays
// by and how its tracker writes a cell. The formats the decoding interface
// opens are listed in formats.cpp; the presentation names the XM one alone,
// so nothing else is linked into it.
#pragma once
#include <cstddef>
#include <cstdint>

struct SongHeap;

namespace mgm {

struct Cell;
struct FormatRules;
struct LoadReport;
struct ModuleSource;
struct Song;

// Bytes a probe may look at: enough for the MOD tag at 1080 ... 1083.
constexpr std::size_t kProbeBytes = 1084;

// The texts of a loaded module that the song itself does without.
struct ModuleNames {
  char formatName[48];  // "ProTracker MOD (M.K.)", "FastTracker II XM" ...
  char tracker[21];     // the tracker that wrote it, as the file says, or ""
  char instrument[256][23];
  char sample[256][16][23];
  // The song message (IT), lines ended by '\n', in the song's heap; null for none.
  const char* message;
};

struct ModuleFormat {
  int kind;               // MGM_FORMAT_XM ... of mgm.h
  const char* shortName;  // "xm", "mod", "s3m"
  // Whether the image starts as this format does: `head` holds its first
  // min(size, kProbeBytes) bytes, `size` is the whole image's. No
  // allocation, no state.
  bool (*probe)(const uint8_t* head, std::size_t size);
  // Reads the prepared source into the song (LoadModule's contract) and
  // names the song's rules (song.rules).
  int (*load)(Song& song, ModuleSource& source, SongHeap* heap, LoadReport& report);
  // After a successful load, from the same open source: the texts.
  void (*readNames)(ModuleSource& source, const Song& song, ModuleNames& names);
  // The cell in the format's tracker notation ("C-3 01 A0F" ...); writes
  // at most `size` bytes, zero-terminated; returns the text's length.
  std::size_t (*formatCell)(const Cell& cell, char* text, std::size_t size);
};

extern const ModuleFormat kXmFormat;
extern const ModuleFormat kModFormat;
extern const ModuleFormat kItFormat;

// The format whose probe takes the image's first bytes, or null.
const ModuleFormat* ProbeModuleFormat(const uint8_t* head, std::size_t size);
// The format an image is opened as: the probed one, else XM (whose loader
// also takes an image without its ID text when the header makes sense).
const ModuleFormat& ChooseModuleFormat(const uint8_t* head, std::size_t size);
// The format of a kind (MGM_FORMAT_XM ...), or null.
const ModuleFormat* ModuleFormatOfKind(int kind);

}  // namespace mgm
