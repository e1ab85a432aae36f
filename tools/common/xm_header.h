// The texts of an XM file that the player's loader passes over: the ID
// text, the tracker's name and the instrument names. Read straight from
// the file, every offset checked against its size.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct XmTexts {
  bool readable;              // the file could be read at all
  bool hasIdText;             // starts with "Extended Module: "
  std::string trackerName;    // bytes 38 ... 57, trailing blanks dropped
  std::vector<std::string> instrumentNames;  // as far as the file's layout holds
};

XmTexts ReadXmTexts(const std::string& path);
// The same of a module already in memory (readable is true).
XmTexts ReadXmTexts(const std::vector<uint8_t>& bytes);
// The ID text a module file starts with.
inline constexpr char kXmIdText[] = "Extended Module: ";
