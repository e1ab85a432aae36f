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

struct ModuleFormat {
  int kind;               // MGM_FORMAT_XM ... of mgm.h
  const char* shortName;  // "xm", "mod", "s3m"
  // Whether the image starts as this format does: `head` holds its first
  // min(size, kProbeBytes) bytes, `size` is the whole image's. No
  // allocation, no state.
  bool (*probe)(const uint8_t* head, std::size_t size);
  // Reads the prepared source into the song (LoadModule's contract: the
  // names into the song, the stored patterns into the report), names the
  // song's rules (song.rules) and fills the report's formatName and
  // truncated.
  int (*load)(Song& song, ModuleSource& source, SongHeap* heap, LoadReport& report);
  // The rules its songs play by: a song's format is told by them.
  const FormatRules* rules;
  // The cell in the format's tracker notation ("C-3 01 A0F" ...); writes
  // at most `size` bytes, zero-terminated; returns the text's length.
  std::size_t (*formatCell)(const Cell& cell, char* text, std::size_t size);
};

extern const ModuleFormat kXmFormat;
extern const ModuleFormat kModFormat;
extern const ModuleFormat kS3mFormat;
extern const ModuleFormat kItFormat;

// The format whose probe takes the image's first bytes, or null.
const ModuleFormat* ProbeModuleFormat(const uint8_t* head, std::size_t size);
// The format an image is opened as: the probed one, else XM (whose loader
// also takes an image without its ID text when the header makes sense).
const ModuleFormat& ChooseModuleFormat(const uint8_t* head, std::size_t size);
// The format of a kind (MGM_FORMAT_XM ...), or null.
const ModuleFormat* ModuleFormatOfKind(int kind);
// The format whose songs play by `rules` (XM's for any other).
const ModuleFormat& ModuleFormatOfRules(const FormatRules* rules);
// The decoding interface's loader: opens the source, reads its first bytes,
// and loads it with the format they choose (ChooseModuleFormat).
int LoadAnyFormat(Song& song, ModuleSource& source, SongHeap* heap, LoadReport& report);

}  // namespace mgm
