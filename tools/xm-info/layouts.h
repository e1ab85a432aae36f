// xm-info's layouts of a loaded module: text, JSON and one line.
#pragma once
#include <mgm.h>

#include <cstdint>
#include <string>

// One pass's length is counted in frames at this rate; a pass of 30
// minutes or more does not end.
constexpr uint64_t kLengthRate = 48000;
constexpr uint64_t kLengthLimit = 30 * 60 * kLengthRate;

// The text layout: what tools/common's song information prints, with the
// length of one pass.
void PrintText(const mgm_song* song, uint64_t frames, bool endless);
// One module as a JSON object, the fields named as in mgm.h's records.
void PrintJson(const std::string& path, const mgm_song* song, bool endless);
// A refused file as a JSON object: {"file", "error"}.
void PrintJsonRefusal(const std::string& path, const char* message);
// FILE: length, channels, orders, patterns, instruments with samples,
// "title", tracker
void PrintShort(const std::string& path, const mgm_song* song, uint64_t frames, bool endless);
