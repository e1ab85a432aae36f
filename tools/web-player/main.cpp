// The player page's program, the xm-play of the browser: decodes the module
// the page hands over by name through mgm.h into the audio device's ring
// and reports what is heard; the page's controls arrive as commands.
//
// One fiber does it all (the page's main loop, yielding in its sleeps): it
// polls the device's play position and renders each block of the ring the
// device has left, as the player's render thread does, keeping the song's
// state at every block, so that what the page shows (time, row, levels,
// pattern) is what is heard now, not what was rendered ahead. Seeking,
// muting, pausing and the volume restart the ring at the frame heard, so
// they are heard at once; the decoding is bit for bit the same from there.
// Once a load it tells what the song holds (format, instruments, samples),
// and for each playlist entry the page names it opens the file to tell its
// title and length.
#include <emscripten/emscripten.h>

#include <mgm.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/audio.h"
#include "platform/thread.h"
#include "tools/common/pattern_text.h"

namespace {

enum Command : int32_t {
  kNone = 0,
  kLoad = 1,    // the file's name comes with it
  kPause = 2,
  kResume = 3,
  kVolume = 4,  // argument: 0 ... 25
  kNextOrder = 5,
  kPreviousOrder = 6,
  kStop = 7,
  kSeek = 8,    // argument: milliseconds of the song
  kMute = 9,    // argument: the channel (from 0), muted or heard again
  kSolo = 10,   // argument: the channel heard alone (again: all heard)
  kAllHeard = 11,
  kRepeat = 12, // argument: 1 plays each song for ever, 0 once
  kProbe = 13,  // the file's name and the page's number for it: its title and length
};

constexpr int kNameBytes = 256;
constexpr uint32_t kRate = 48000;
constexpr uint32_t kBlockFrames = 1024;
constexpr uint32_t kRingBlocks = 16;
constexpr uint32_t kBlockBytes = kBlockFrames * 4;
// Rows of the pattern shown before and after the one heard.
constexpr int kRowsAround = 8;

// 32768 x 10^((level - 25) / 10), rounded; level 0 is 1, not silence.
constexpr uint16_t kVolumeTable[26] = {
    1,    130,  164,  207,  260,  328,   413,   519,   654,   823,   1036,  1305,  1642,
    2068, 2603, 3277, 4125, 5193, 6538, 8231, 10362, 13045, 16423, 20675, 26029, 32768,
};

// Takes the page's oldest command: its kind, its number and, for kLoad,
// the file's name.
EM_JS(int32_t, mg_next_command, (int32_t* argument, char* name, int32_t nameBytes), {
  const c = MG.commands.shift();
  if (!c) return 0;
  HEAP32[argument >> 2] = c[1] | 0;
  stringToUTF8(c[2] || "", name, nameBytes);
  return c[0];
});
EM_JS(void, mg_report, (const char* json), { MG.report(JSON.parse(UTF8ToString(json))); });
// What a song holds, once a load: its format, instruments and samples.
EM_JS(void, mg_report_song, (const char* json), { MG.songDetails(JSON.parse(UTF8ToString(json))); });
// A playlist entry's title and length, or why it was refused.
EM_JS(void, mg_report_probe, (const char* json), { MG.probed(JSON.parse(UTF8ToString(json))); });

struct Block {
  uint64_t startFrame;  // of the song's render
  uint32_t frames;      // of music in it (fewer at the song's end)
  mgm_state state;      // after it was rendered
};

struct PagePlayer {
  AudioDevice* device = nullptr;
  mgm_song* song = nullptr;
  mgm_info info{};
  std::string error;    // why the last load failed
  int32_t loaded = 0;   // 1 playing or paused, -1 refused, 0 nothing yet, 2 ended
  int32_t songs = 0;    // load commands carried out
  bool paused = false;
  bool repeat = false;  // each song plays for ever (xm-play --loop)
  bool started = false; // the ring is playing
  uint32_t volume = 25;
  uint32_t writeBlock = 0;
  uint64_t heardFrame = 0;   // where the song is heard now (or paused)
  bool songEnded = false;    // the render reached the end
  Block blocks[kRingBlocks];
  int16_t ring[kRingBlocks * kBlockFrames * 2];
  mgm_state heard{};         // the state of the block heard now
  int64_t rowsShown = -1;    // load, pattern and row of the rows last reported
};

PagePlayer gPage;  // the page's one song and its ring

void RenderBlock(PagePlayer& p) {
  Block& b = p.blocks[p.writeBlock];
  int16_t* out = p.ring + p.writeBlock * kBlockFrames * 2;
  mgm_state before{};
  mgm_get_state(p.song, &before);
  b.startFrame = static_cast<uint64_t>(std::llround(before.position_seconds * kRate));
  b.frames = p.songEnded ? 0 : static_cast<uint32_t>(mgm_render_s16(p.song, out, kBlockFrames));
  if (b.frames < kBlockFrames) p.songEnded = true;
  const uint32_t level = kVolumeTable[p.volume];
  for (uint32_t i = 0; level != 32768 && i < 2 * b.frames; ++i) {
    const int32_t v = out[i];
    const int32_t m = static_cast<int32_t>((static_cast<uint32_t>(v < 0 ? -v : v) * level) >> 15);
    out[i] = static_cast<int16_t>(v < 0 ? -m : m);
  }
  std::memset(out + 2 * b.frames, 0, (kBlockFrames - b.frames) * 4);
  mgm_get_state(p.song, &b.state);
  PublishAudioRing(p.device);
  p.writeBlock = (p.writeBlock + 1) % kRingBlocks;
}

// Fills the whole ring from where the song stands and starts the device
// on it.
void StartRing(PagePlayer& p) {
  if (p.device == nullptr || p.song == nullptr) return;
  if (p.started) ResetAudioDevice(p.device);
  p.started = false;
  p.songEnded = false;
  p.writeBlock = 0;
  do {
    RenderBlock(p);
  } while (p.writeBlock != 0);
  p.heard = p.blocks[0].state;
  p.started = StartAudioRing(p.device);
}

// Continues at a frame of the song's render, heard at once.
void RestartAt(PagePlayer& p, uint64_t frame) {
  mgm_seek_seconds(p.song, (static_cast<double>(frame) + 0.5) / kRate);
  if (!p.paused) StartRing(p);
  mgm_state state{};
  mgm_get_state(p.song, &state);
  if (p.paused) p.heard = state;
  p.heardFrame = frame;
}

// A quoted JSON string: '"' and '\\' escaped, line ends kept, other
// control bytes left out and bytes beyond ASCII (the files' code pages
// vary) as '?'.
void AppendString(std::string* json, const char* text) {
  *json += '"';
  for (const char* c = text; *c; ++c) {
    const unsigned char b = static_cast<unsigned char>(*c);
    if (b == '"' || b == '\\') *json += '\\';
    if (b == '\n') *json += "\\n";
    if (b >= 32) *json += b < 127 ? *c : '?';
  }
  *json += '"';
}

// Trailing and leading blanks dropped: a title of spaces is no title.
std::string Trimmed(const char* text) {
  const std::string t = text;
  const size_t first = t.find_first_not_of(' '), last = t.find_last_not_of(' ');
  return first == std::string::npos ? "" : t.substr(first, last - first + 1);
}

int64_t LengthMs(const mgm_info& info) {
  return info.duration_seconds < 0 ? -1 : static_cast<int64_t>(info.duration_seconds * 1000);
}

// Once a load: the format, the song message (IT) and the instruments with
// their samples (name, length), where modules keep their message and
// credits.
void ReportSong(const PagePlayer& p) {
  std::string json = "{\"songs\":" + std::to_string(p.songs) + ",\"format\":";
  AppendString(&json, p.info.format_name);
  json += ",\"formatNumber\":" + std::to_string(p.info.format) + ",\"tracker\":";
  AppendString(&json, p.info.tracker);
  json += ",\"patterns\":" + std::to_string(p.info.patterns) + ",\"orders\":" + std::to_string(p.info.orders);
  json += ",\"instruments\":[";
  for (uint32_t i = 0; i < p.info.instruments; ++i) {
    mgm_instrument in{};
    mgm_get_instrument(p.song, i, &in);
    json += i ? ",[" : "[";
    AppendString(&json, in.name);
    json += ",[";
    for (uint32_t k = 0; k < in.samples; ++k) {
      mgm_sample sm{};
      mgm_get_sample(p.song, i, k, &sm);
      json += k ? ",[" : "[";
      AppendString(&json, sm.name);
      json += "," + std::to_string(sm.length) + "]";
    }
    json += "]]";
  }
  json += "],\"message\":";
  AppendString(&json, mgm_get_message(p.song));
  json += "}";
  mg_report_song(json.c_str());
}

// A playlist entry opened and closed again: its title, format and length.
void Probe(const char* name, int32_t entry) {
  mgm_error error{};
  mgm_song* song = mgm_open_file(name, nullptr, &error);
  std::string json = "{\"entry\":" + std::to_string(entry);
  if (song == nullptr) {
    json += ",\"error\":";
    AppendString(&json, error.message);
  } else {
    mgm_info info{};
    mgm_get_info(song, &info);
    json += ",\"title\":";
    AppendString(&json, Trimmed(info.title).c_str());
    json += ",\"format\":";
    AppendString(&json, info.format_name);
    json += ",\"channels\":" + std::to_string(info.channels) + ",\"lengthMs\":" + std::to_string(LengthMs(info));
    mgm_close(song);
  }
  mg_report_probe((json + "}").c_str());
}

// xm-play's channel keys: a solo hears that channel alone, or everything
// again when it already is; all heard unmutes every channel.
void ChooseChannels(PagePlayer& p, int32_t command, uint32_t channel) {
  const mgm_state& s = p.heard;
  bool alone = true;
  for (uint32_t c = 0; c < s.channels; ++c)
    if ((c == channel) == (s.channel[c].muted != 0)) alone = false;
  for (uint32_t c = 0; c < s.channels; ++c) {
    int muted = s.channel[c].muted;
    if (command == kAllHeard || (command == kSolo && alone)) muted = 0;
    else if (command == kSolo) muted = c != channel;
    else if (c == channel) muted = !muted;
    mgm_set_channel_mute(p.song, c, muted);
  }
}

void StopSong(PagePlayer& p) {
  if (p.started) ResetAudioDevice(p.device);
  p.started = false;
  mgm_close(p.song);
  p.song = nullptr;
}

void Load(PagePlayer& p, const char* name) {
  StopSong(p);
  ++p.songs;
  p.paused = false;
  mgm_error error{};
  p.song = mgm_open_file(name, nullptr, &error);
  if (p.song == nullptr) {
    p.loaded = -1;
    p.error = error.message;
    return;
  }
  p.loaded = 1;
  p.error.clear();
  mgm_set_repeat(p.song, p.repeat ? -1 : 0);
  mgm_get_info(p.song, &p.info);
  p.heardFrame = 0;
  mgm_get_state(p.song, &p.heard);
  ReportSong(p);
  StartRing(p);
}

// Follows the device: renders every block it has left, and takes the state
// of the one it plays.
void Follow(PagePlayer& p) {
  if (p.song == nullptr || p.paused || p.loaded != 1) return;
  if (p.device == nullptr) {
    // The browser lets sound play only after a gesture; until then, wait.
    p.device = OpenAudioDevice();
    if (p.device == nullptr) return;
    PrepareAudioRing(p.device, reinterpret_cast<uint8_t*>(p.ring), sizeof p.ring);
    StartRing(p);
  }
  if (!p.started) return;
  const uint32_t bytes = GetAudioPosition(p.device);
  const uint32_t playing = (bytes / kBlockBytes) % kRingBlocks;
  while (p.writeBlock != playing) RenderBlock(p);
  const Block& b = p.blocks[playing];
  const uint32_t into = (bytes % kBlockBytes) / 4;
  p.heard = b.state;
  p.heardFrame = b.startFrame + (into < b.frames ? into : b.frames);
  if (b.frames < kBlockFrames && into >= b.frames) {
    // The song's end is heard.
    ResetAudioDevice(p.device);
    p.started = false;
    p.loaded = 2;
  }
}

// What is heard now, every loop. The rows around the one heard, each
// "NN|cell|cell|...", come when the load, pattern or row changed.
void Report(PagePlayer& p) {
  std::string json;
  char text[320];
  const bool haveSong = p.song != nullptr;
  const mgm_state& s = p.heard;
  const double seconds = static_cast<double>(p.heardFrame) / kRate;
  std::snprintf(text, sizeof text,
                "{\"songs\":%d,\"loaded\":%d,\"playing\":%s,\"paused\":%s,\"ended\":%s,\"sound\":%s,"
                "\"repeat\":%s,\"order\":%u,\"row\":%u,\"pattern\":%u,\"songLength\":%u,\"ms\":%u,"
                "\"lengthMs\":%lld,\"pass\":%u,\"speed\":%u,\"bpm\":%u,\"volume\":%u,\"channels\":%u,",
                p.songs, p.loaded, p.loaded == 1 ? "true" : "false", p.paused ? "true" : "false",
                p.loaded == 2 ? "true" : "false", p.started ? "true" : "false", p.repeat ? "true" : "false",
                s.order, s.row, s.pattern, haveSong ? p.info.orders : 0, static_cast<uint32_t>(seconds * 1000),
                haveSong ? static_cast<long long>(LengthMs(p.info)) : 0LL, s.pass, s.speed, s.bpm, p.volume,
                haveSong ? s.channels : 0);
  json += text;
  json += "\"title\":";
  AppendString(&json, haveSong ? Trimmed(p.info.title).c_str() : "");
  json += ",\"error\":";
  AppendString(&json, p.error.c_str());
  json += ",\"levels\":[";
  for (uint32_t c = 0; haveSong && c < s.channels; ++c) json += (c ? "," : "") + std::to_string(s.channel[c].level);
  json += "],\"muted\":[";
  for (uint32_t c = 0; haveSong && c < s.channels; ++c) json += c ? (s.channel[c].muted ? ",1" : ",0") : (s.channel[c].muted ? "1" : "0");
  json += "]";
  const int64_t rowsNow = haveSong ? (static_cast<int64_t>(p.songs) << 24) | (s.pattern << 12) | s.row : -1;
  mgm_pattern pattern{};
  if (rowsNow != p.rowsShown && haveSong && mgm_get_pattern(p.song, s.pattern, &pattern) == MGM_OK) {
    p.rowsShown = rowsNow;
    json += ",\"rows\":[";
    for (int r = static_cast<int>(s.row) - kRowsAround; r <= static_cast<int>(s.row) + kRowsAround; ++r) {
      json += r > static_cast<int>(s.row) - kRowsAround ? ",\"" : "\"";
      if (r >= 0 && r < static_cast<int>(pattern.rows))
        json += RowText(p.song, s.pattern, static_cast<uint32_t>(r), 0, 1 << 20);
      json += '"';
    }
    json += "]";
  }
  json += "}";
  mg_report(json.c_str());
}

}  // namespace

int main() {
  PagePlayer& p = gPage;
  char name[kNameBytes];
  for (;;) {
    int32_t argument = 0;
    // A probe opens a whole song: one a loop, so that the ring stays fed.
    bool probed = false;
    while (int32_t command = probed ? 0 : mg_next_command(&argument, name, kNameBytes)) {
      const bool playing = p.song != nullptr && p.loaded == 1;
      switch (command) {
        case kLoad:
          Load(p, name);
          break;
        case kPause:
          if (playing && !p.paused) {
            if (p.started) ResetAudioDevice(p.device);
            p.started = false;
            p.paused = true;
          }
          break;
        case kResume:
          if (playing && p.paused) {
            p.paused = false;
            RestartAt(p, p.heardFrame);
          }
          break;
        case kVolume:
          p.volume = argument < 0 ? 0 : argument > 25 ? 25 : static_cast<uint32_t>(argument);
          if (playing) RestartAt(p, p.heardFrame);
          break;
        case kNextOrder:
        case kPreviousOrder:
          if (playing) {
            const uint32_t order = p.heard.order;
            const uint32_t to = command == kNextOrder ? (order + 1 < p.info.orders ? order + 1 : 0)
                                                      : (order > 0 ? order - 1 : p.info.orders - 1);
            mgm_seek_order(p.song, to, 0);
            mgm_state state{};
            mgm_get_state(p.song, &state);
            RestartAt(p, static_cast<uint64_t>(std::llround(state.position_seconds * kRate)));
          }
          break;
        case kSeek:
          // Also back into a song that has ended.
          if (p.song != nullptr && p.loaded >= 1) {
            p.loaded = 1;
            const double ms = argument < 0 ? 0 : argument;
            RestartAt(p, static_cast<uint64_t>(ms * kRate / 1000));
          }
          break;
        case kMute:
        case kSolo:
          if (playing && argument >= 0 && static_cast<uint32_t>(argument) < p.info.channels) {
            const uint32_t c = static_cast<uint32_t>(argument);
            ChooseChannels(p, command, c);
            RestartAt(p, p.heardFrame);
          }
          break;
        case kAllHeard:
          if (playing) {
            ChooseChannels(p, command, 0);
            RestartAt(p, p.heardFrame);
          }
          break;
        case kRepeat:
          p.repeat = argument != 0;
          if (playing) {
            // Off: the pass heard is the last.
            mgm_set_repeat(p.song, p.repeat ? -1 : static_cast<int32_t>(p.heard.pass > 0 ? p.heard.pass - 1 : 0));
            RestartAt(p, p.heardFrame);
          }
          break;
        case kProbe:
          Probe(name, argument);
          probed = true;
          break;
        case kStop:
          StopSong(p);
          p.loaded = 0;
          break;
        default:
          break;
      }
    }
    Follow(p);
    Report(p);
    SleepThread(20);
  }
}
