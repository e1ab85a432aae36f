// xm-info FILE.xm...: prints what the loader makes of each module (title,
// tracker, length, channels, orders, patterns, instruments and samples),
// or why it refused it (exit code 1). The length is one pass of the song,
// found by running the sequencer without mixing. --json prints the same
// as one JSON object per file, --short one line per file.
#include <charconv>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <mgm.h>

#include "base/command_line.h"
#include "tools/common/output_file.h"
#include "tools/common/song_info.h"
#include "tools/common/xm_header.h"

namespace {

constexpr uint64_t kRate = 48000;
constexpr uint64_t kLengthLimit = 30 * 60 * kRate;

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

// One module as a JSON object, the fields named as in mgm.h's records.
void PrintJson(const std::string& path, const mgm_song* song, bool endless) {
  mgm_info info{};
  mgm_get_info(song, &info);
  std::printf("{\n  \"file\": %s,\n", JsonText(path.c_str()).c_str());
  std::printf("  \"format\": \"%s\",\n  \"format_name\": %s,\n", FormatKeyword(info.format),
              JsonText(info.format_name).c_str());
  std::printf("  \"title\": %s,\n  \"tracker\": %s,\n", JsonText(info.title).c_str(),
              JsonText(info.tracker).c_str());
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

// "1:36.50" of one pass at 48000 Hz.
std::string LengthText(uint64_t frames) {
  const uint64_t centis = (frames * 100 + kRate / 2) / kRate;
  char text[48];
  std::snprintf(text, sizeof text, "%" PRIu64 ":%02" PRIu64 ".%02" PRIu64, centis / 6000,
                centis / 100 % 60, centis % 100);
  return text;
}

// FILE: length, channels, orders, patterns, instruments with samples,
// "title", tracker
void PrintShort(const std::string& path, const mgm_song* song, uint64_t frames, bool endless) {
  mgm_info info{};
  mgm_get_info(song, &info);
  // A title of blanks is no title.
  std::string title = info.title;
  title.erase(title.find_last_not_of(' ') + 1);
  uint32_t withSamples = 0;
  for (uint32_t i = 0; i < info.instruments; ++i) {
    mgm_instrument in{};
    mgm_get_instrument(song, i, &in);
    withSamples += in.samples != 0;
  }
  std::printf("%s: %s, %u channels, %u orders, %u patterns, %u instruments, \"%s\", %s\n",
              path.c_str(), endless ? "over 30:00" : LengthText(frames).c_str(), info.channels,
              info.orders, info.patterns, withSamples, title.c_str(),
              info.format != MGM_FORMAT_XM ? info.format_name
              : info.tracker[0] != '\0'   ? info.tracker
                                          : "no tracker named");
}

enum class Layout { kText, kJson, kShort };

// One file; false when it was refused.
bool Describe(const std::string& path, Layout layout, bool heading, bool* first) {
  mgm_error error{};
  FILE* probe = path == "-" ? nullptr : std::fopen(path.c_str(), "rb");
  mgm_song* song = nullptr;
  ModuleInput input;
  if (path != "-" && probe == nullptr) {
    std::snprintf(error.message, sizeof error.message, "%s", std::strerror(errno));
  } else {
    if (probe != nullptr) std::fclose(probe);
    input = OpenModuleInput(path);
    song = OpenSongInput(input, nullptr, &error);
  }
  if (song == nullptr) {
    std::fprintf(stderr, "xm-info: %s: %s\n", path.c_str(), error.message);
    if (layout == Layout::kJson) {
      std::printf("{\"file\": %s, \"error\": %s}\n", JsonText(path.c_str()).c_str(),
                  JsonText(error.message).c_str());
    }
    return false;
  }
  const XmTexts texts = ReadXmTexts(input);
  if (texts.markedFormat == MGM_FORMAT_NONE) {
    std::fprintf(stderr,
                 "xm-info: warning: %s does not start with the ID text \"%s\"; it may not be "
                 "a module at all\n",
                 path.c_str(), kXmIdText);
  }
  // One pass, measured by the sequencer alone when the song was opened.
  mgm_info info{};
  mgm_get_info(song, &info);
  const uint64_t frames = static_cast<uint64_t>(std::llround(info.duration_seconds * kRate));
  const bool endless = frames >= kLengthLimit;
  if (layout == Layout::kJson) {
    PrintJson(path, song, endless);
  } else if (layout == Layout::kShort) {
    PrintShort(path, song, frames, endless);
  } else {
    if (heading) std::printf("%s%s:\n", *first ? "" : "\n", path.c_str());
    char length[96];
    if (endless) {
      std::snprintf(length, sizeof length, "more than 30:00 (one pass does not end by then)");
    } else {
      std::snprintf(length, sizeof length, "%s (%" PRIu64 " frames at 48000 Hz, once)",
                    LengthText(frames).c_str(), frames);
    }
    PrintSongInfo(song, length);
  }
  *first = false;
  mgm_close(song);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Prints what the player's loaders make of modules (XM, MOD): title, format, tracker, length "
               "(one pass, found by running the sequencer without mixing), "
               "channels, orders, patterns, and the instruments with samples (names, "
               "envelopes, sample lengths, loops and kinds), or why it refused one (exit 1).",
               "xm-info"};
  SetUpToolArguments(&app);
  std::vector<std::string> paths;
  bool json = false, brief = false, quiet = false;
  app.add_option("FILE", paths, "the modules (.xm or .mod); several are described one after another")
      ->required();
  auto* jsonFlag = app.add_flag(
      "--json", json,
      "one JSON object per file (the fields of mgm.h's records: format, format_name, title, tracker, "
      "duration_seconds, channels, orders, patterns, instruments with their samples; "
      "a refused file gives {\"file\", \"error\"})");
  app.add_flag("--short", brief,
               "one line per file: length, channels, orders, patterns, instruments, title, tracker")
      ->excludes(jsonFlag);
  app.add_flag("-q,--quiet", quiet, "accepted for the shared convention (xm-info prints no progress)");
  if (int code = ParseToolArguments(&app, argc, argv); code >= 0) return code;

  const Layout layout = json ? Layout::kJson : brief ? Layout::kShort : Layout::kText;
  bool allDescribed = true, first = true;
  for (const std::string& path : paths) {
    allDescribed = Describe(path, layout, paths.size() > 1, &first) && allDescribed;
  }
  if (!FinishStandardOutput("xm-info")) return kExitFailure;
  return allDescribed ? 0 : kExitFailure;
}
