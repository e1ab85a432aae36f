// The texts of an XM file that the player's loader passes over: the ID
// text, the tracker's name and the instrument names. Read straight from
// the file, every offset checked against its size.
#pragma once
#include <mgm.h>

#include <cstdint>
#include <string>
#include <vector>

struct XmTexts {
  bool readable;              // the file could be read at all
  bool hasIdText;             // starts with "Extended Module: "
  int markedFormat;           // what its first bytes mark it as (mgm_probe), MGM_FORMAT_NONE for none
  std::string trackerName;    // bytes 38 ... 57, trailing blanks dropped
  std::vector<std::string> instrumentNames;  // as far as the file's layout holds
};

XmTexts ReadXmTexts(const std::string& path);

// A module named on the command line. A regular file the player reads
// itself; a pipe or other stream can be read only once, so its bytes are
// read here and every load takes them from memory. "-" is standard input,
// read the same way; `error` is errno when it could not be read.
struct ModuleInput {
  std::string path;
  bool stream = false;
  std::vector<uint8_t> image;  // a stream's bytes
  int error = 0;
};
ModuleInput OpenModuleInput(const std::string& path);
// The input as a song of the decoding interface, from the file or the
// stream's bytes (mgm_open_file / mgm_open_memory).
mgm_song* OpenSongInput(const ModuleInput& input, const mgm_options* options, mgm_error* error);
XmTexts ReadXmTexts(const ModuleInput& input);
// The ID text a module file starts with.
inline constexpr char kXmIdText[] = "Extended Module: ";
