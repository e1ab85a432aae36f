#include "tools/common/song_info.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

const char* LoopName(uint32_t type) {
  switch (type) {
    case 0: return "no loop";
    case 1: return "forward loop";
    case 2: return "ping-pong loop";
    default: return "loop type 3";
  }
}

const char* KindName(const mgm_sample& s) {
  if (s.packed) return "4-bit packed";
  return s.bits == 16 ? "16-bit" : "8-bit";
}

// A name as the file holds it, for a line of text: trailing blanks dropped,
// bytes that are no printable ASCII as '?'.
std::string Printable(const char* name) {
  std::string s;
  for (const char* c = name; *c != '\0'; ++c) {
    const unsigned char b = static_cast<unsigned char>(*c);
    s += b >= 32 && b < 127 ? static_cast<char>(b) : '?';
  }
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Every instrument and sample name that is not blank, in the file's order:
// where modules keep their message and credits (often in instruments
// without samples).
void PrintNames(const mgm_song* song, const mgm_info& info) {
  std::vector<std::string> instruments, samples;
  for (uint32_t i = 0; i < info.instruments; ++i) {
    mgm_instrument in{};
    mgm_get_instrument(song, i, &in);
    const std::string name = Printable(in.name);
    if (!name.empty()) instruments.push_back(std::to_string(i + 1) + " \"" + name + "\"");
    for (uint32_t k = 0; k < in.samples; ++k) {
      mgm_sample sm{};
      mgm_get_sample(song, i, k, &sm);
      const std::string sample = Printable(sm.name);
      if (!sample.empty()) {
        samples.push_back(std::to_string(i + 1) + "." + std::to_string(k + 1) + " \"" + sample + "\"");
      }
    }
  }
  if (!instruments.empty()) std::printf("instrument names:\n");
  for (const std::string& line : instruments) std::printf("  %s\n", line.c_str());
  if (!samples.empty()) std::printf("sample names:\n");
  for (const std::string& line : samples) std::printf("  %s\n", line.c_str());
}

void PrintEnvelope(const char* name, const mgm_envelope& e) {
  if (!e.on) return;
  std::printf("      %s envelope: %u points", name, e.points);
  if (e.sustain_on) std::printf(", sustain at %u", e.sustain);
  if (e.loop_on) std::printf(", loop %u ... %u", e.loop_start, e.loop_end);
  std::printf("\n");
}

}  // namespace

std::vector<std::string> SongNames(const mgm_song* song) {
  mgm_info info{};
  std::vector<std::string> instruments, samples;
  if (mgm_get_info(song, &info) != MGM_OK) return instruments;
  for (uint32_t i = 0; i < info.instruments; ++i) {
    mgm_instrument in{};
    mgm_get_instrument(song, i, &in);
    if (std::string name = Printable(in.name); !name.empty()) instruments.push_back(name);
    for (uint32_t k = 0; k < in.samples; ++k) {
      mgm_sample sm{};
      mgm_get_sample(song, i, k, &sm);
      if (std::string name = Printable(sm.name); !name.empty()) samples.push_back(name);
    }
  }
  instruments.insert(instruments.end(), samples.begin(), samples.end());
  return instruments;
}

const char* FormatKeyword(int format) {
  switch (format) {
    case MGM_FORMAT_XM: return "xm";
    case MGM_FORMAT_MOD: return "mod";
    case MGM_FORMAT_S3M: return "s3m";
    case MGM_FORMAT_IT: return "it";
    default: return "";
  }
}

void PrintSongInfo(const mgm_song* song, const char* length) {
  mgm_info info{};
  if (mgm_get_info(song, &info) != MGM_OK) return;
  std::printf("title: \"%s\"\n", info.title);
  std::printf("format: %s\n", info.format_name);
  std::printf("tracker: \"%s\"\n", info.tracker);
  if (length != nullptr) std::printf("length: %s\n", length);
  std::printf("channels: %u\n", info.channels);
  std::printf("frequency table: %s\n", info.linear_frequencies ? "linear" : "Amiga");
  std::printf("tempo: %u ticks per row, %u BPM\n", info.initial_speed, info.initial_bpm);
  std::printf("orders: %u, restart at %u:", info.orders, info.restart_order);
  for (uint32_t i = 0; i < info.orders; ++i) std::printf(" %d", info.order_table[i]);
  std::printf("\n");
  std::printf("patterns: %u\n", info.patterns);
  for (uint32_t p = 0; p < info.patterns; ++p) {
    mgm_pattern pattern{};
    mgm_get_pattern(song, p, &pattern);
    const char* how = !pattern.has_cells ? "stored empty" : !pattern.stored ? "blank" : "stored";
    std::printf("  pattern %u: %u rows, %s", p, pattern.rows, how);
    if (pattern.packed_bytes != 0) std::printf(" (%u packed bytes)", pattern.packed_bytes);
    std::printf("\n");
  }
  int empty = 0;
  for (uint32_t i = 0; i < info.instruments; ++i) {
    mgm_instrument in{};
    mgm_get_instrument(song, i, &in);
    empty += in.samples == 0;
  }
  std::printf("instruments: %u", info.instruments);
  if (empty != 0) std::printf(" (%d without samples, not listed)", empty);
  std::printf("\n");
  for (uint32_t i = 0; i < info.instruments; ++i) {
    mgm_instrument in{};
    mgm_get_instrument(song, i, &in);
    if (in.samples == 0) continue;
    std::printf("  instrument %u \"%s\": %u sample%s, fade-out %u\n", i + 1, in.name, in.samples,
                in.samples == 1 ? "" : "s", in.fadeout);
    PrintEnvelope("volume", in.volume_envelope);
    PrintEnvelope("panning", in.panning_envelope);
    if (in.vibrato_depth != 0)
      std::printf("      auto-vibrato: type %u, sweep %u, depth %u, rate %u\n", in.vibrato_type,
                  in.vibrato_sweep, in.vibrato_depth, in.vibrato_rate);
    for (uint32_t k = 0; k < in.samples; ++k) {
      mgm_sample sm{};
      mgm_get_sample(song, i, k, &sm);
      const std::string name = Printable(sm.name);
      std::printf("    sample %u", k + 1);
      if (!name.empty()) std::printf(" \"%s\"", name.c_str());
      std::printf(": %u samples, %s, %s", sm.length, KindName(sm), LoopName(sm.loop_type));
      if (sm.loop_type != 0) std::printf(" %u + %u", sm.loop_start, sm.loop_length);
      std::printf(", volume %u, finetune %d, panning %u, relative note %d\n", sm.volume, sm.finetune,
                  sm.panning, sm.relative_note);
    }
  }
  PrintNames(song, info);
  std::printf("heap: %zu bytes\n", info.memory_bytes);
  // The song message (IT), each line indented.
  const char* message = mgm_get_message(song);
  if (message[0] != '\0') {
    std::printf("message:\n  ");
    for (const char* c = message; *c != '\0'; ++c) std::printf(*c == '\n' ? "\n  " : "%c", *c);
    std::printf("\n");
  }
}
