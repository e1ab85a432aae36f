#include <charconv>
#include <cstdio>

#include "tools/common/song_info.h"
#include "tools/xm-info/layouts.h"

namespace {

// A JSON string: quotes, backslashes and control bytes escaped; bytes
// above 127 (module texts are no UTF-8) as the Latin-1 characters they
// would be.
std::string JsonText(const char* s) {
  std::string out = "\"";
  for (; *s != '\0'; ++s) {
    const unsigned char c = static_cast<unsigned char>(*s);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      char code[8];
      std::snprintf(code, sizeof code, "\\u%04x", c);
      out += code;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// The shortest text that reads back as the same double.
std::string JsonNumber(double v) {
  char text[32];
  auto result = std::to_chars(text, text + sizeof text, v);
  return std::string(text, result.ptr);
}

const char* LoopTypeName(uint32_t type) {
  switch (type) {
    case 0: return "none";
    case 1: return "forward";
    case 2: return "ping-pong";
    default: return "type 3";
  }
}

void PrintJsonEnvelope(const char* name, const mgm_envelope& e) {
  std::printf("      \"%s\": {\"on\": %s, \"points\": [", name, e.on ? "true" : "false");
  for (uint32_t p = 0; p < e.points; ++p) std::printf("%s[%u, %u]", p ? ", " : "", e.x[p], e.y[p]);
  std::printf("], \"sustain\": ");
  if (e.sustain_on) std::printf("%u", e.sustain); else std::printf("null");
  std::printf(", \"loop\": ");
  if (e.loop_on) std::printf("[%u, %u]", e.loop_start, e.loop_end); else std::printf("null");
  std::printf("},\n");
}

}  // namespace

void PrintJson(const std::string& path, const mgm_song* song, bool endless) {
  mgm_info info{};
  mgm_get_info(song, &info);
  std::printf("{\n  \"file\": %s,\n", JsonText(path.c_str()).c_str());
  std::printf("  \"format\": \"%s\",\n  \"format_name\": %s,\n", FormatKeyword(info.format),
              JsonText(info.format_name).c_str());
  std::printf("  \"title\": %s,\n  \"tracker\": %s,\n", JsonText(info.title).c_str(),
              JsonText(info.tracker).c_str());
  std::printf("  \"message\": %s,\n", JsonText(mgm_get_message(song)).c_str());
  std::printf("  \"duration_seconds\": %s,\n",
              endless ? "null" : JsonNumber(info.duration_seconds).c_str());
  std::printf("  \"channels\": %u,\n  \"orders\": %u,\n  \"order_table\": [", info.channels,
              info.orders);
  for (uint32_t i = 0; i < info.orders; ++i) std::printf("%s%u", i ? ", " : "", info.order_table[i]);
  std::printf("],\n  \"restart_order\": %u,\n  \"patterns\": %u,\n", info.restart_order,
              info.patterns);
  std::printf("  \"initial_speed\": %u,\n  \"initial_bpm\": %u,\n  \"linear_frequencies\": %s,\n",
              info.initial_speed, info.initial_bpm, info.linear_frequencies ? "true" : "false");
  std::printf("  \"instruments\": [");
  for (uint32_t i = 0; i < info.instruments; ++i) {
    mgm_instrument in{};
    mgm_get_instrument(song, i, &in);
    std::printf("%s\n    {\n      \"number\": %u,\n      \"name\": %s,\n      \"fadeout\": %u,\n",
                i ? "," : "", i + 1, JsonText(in.name).c_str(), in.fadeout);
    PrintJsonEnvelope("volume_envelope", in.volume_envelope);
    PrintJsonEnvelope("panning_envelope", in.panning_envelope);
    std::printf("      \"vibrato_type\": %u, \"vibrato_sweep\": %u, \"vibrato_depth\": %u, "
                "\"vibrato_rate\": %u,\n      \"samples\": [",
                in.vibrato_type, in.vibrato_sweep, in.vibrato_depth, in.vibrato_rate);
    for (uint32_t k = 0; k < in.samples; ++k) {
      mgm_sample sm{};
      mgm_get_sample(song, i, k, &sm);
      std::printf("%s\n        {\"number\": %u, \"name\": %s, \"length\": %u, \"loop_start\": %u, "
                  "\"loop_length\": %u, \"loop_type\": \"%s\", \"bits\": %u, \"packed\": %s, "
                  "\"volume\": %u, \"finetune\": %d, \"panning\": %u, \"relative_note\": %d}",
                  k ? "," : "", k + 1, JsonText(sm.name).c_str(), sm.length, sm.loop_start,
                  sm.loop_length, LoopTypeName(sm.loop_type), sm.bits, sm.packed ? "true" : "false",
                  sm.volume, sm.finetune, sm.panning, sm.relative_note);
    }
    std::printf("%s]\n    }", in.samples ? "\n      " : "");
  }
  std::printf("%s]\n}\n", info.instruments ? "\n  " : "");
}

void PrintJsonRefusal(const std::string& path, const char* message) {
  std::printf("{\"file\": %s, \"error\": %s}\n", JsonText(path.c_str()).c_str(), JsonText(message).c_str());
}
