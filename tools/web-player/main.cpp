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
  bool started = false; // the ring is playing
  uint32_t volume = 25;
  uint32_t writeBlock = 0;
  uint64_t heardFrame = 0;   // where the song is heard now (or paused)
  bool songEnded = false;    // the render reached the end
  Block blocks[kRingBlocks];
  int16_t ring[kRingBlocks * kBlockFrames * 2];
  mgm_state heard{};         // the state of the block heard now
  bool messageReported = false;  // the song message went out with a report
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
  mgm_get_info(p.song, &p.info);
  p.messageReported = false;
  p.heardFrame = 0;
  mgm_get_state(p.song, &p.heard);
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

void AppendEscaped(std::string* json, const char* text) {
  for (const char* c = text; *c; ++c) {
    if (*c == '"' || *c == '\\') *json += '\\';
    if (*c == '\n') *json += "\\n";
    if (static_cast<unsigned char>(*c) >= 32) *json += *c;
  }
}

void Report(PagePlayer& p) {
  std::string json;
  json.reserve(8192);
  char text[256];
  const bool haveSong = p.song != nullptr;
  const mgm_state& s = p.heard;
  std::string title = haveSong ? p.info.title : "";
  const size_t first = title.find_first_not_of(' '), last = title.find_last_not_of(' ');
  title = first == std::string::npos ? "" : title.substr(first, last - first + 1);
  const double seconds = static_cast<double>(p.heardFrame) / kRate;
  std::snprintf(text, sizeof text,
                "{\"songs\":%d,\"loaded\":%d,\"playing\":%s,\"paused\":%s,\"ended\":%s,\"sound\":%s,"
                "\"order\":%u,\"row\":%u,\"pattern\":%u,\"songLength\":%u,\"ms\":%u,\"lengthMs\":%u,"
                "\"volume\":%u,\"channels\":%u,",
                p.songs, p.loaded, p.loaded == 1 ? "true" : "false", p.paused ? "true" : "false",
                p.loaded == 2 ? "true" : "false", p.started ? "true" : "false", s.order, s.row, s.pattern,
                haveSong ? p.info.orders : 0, static_cast<uint32_t>(seconds * 1000),
                haveSong ? static_cast<uint32_t>(p.info.duration_seconds * 1000) : 0, p.volume,
                haveSong ? s.channels : 0);
  json += text;
  json += "\"title\":\"";
  AppendEscaped(&json, title.c_str());
  json += "\",\"error\":\"";
  AppendEscaped(&json, p.error.c_str());
  // The song message (an IT's), once a song.
  if (haveSong && !p.messageReported) {
    json += "\",\"songMessage\":\"";
    AppendEscaped(&json, mgm_get_message(p.song));
  }
  json += "\",\"levels\":[";
  for (uint32_t c = 0; haveSong && c < s.channels; ++c) json += (c ? "," : "") + std::to_string(s.channel[c].level);
  json += "],\"muted\":[";
  for (uint32_t c = 0; haveSong && c < s.channels; ++c) json += c ? (s.channel[c].muted ? ",1" : ",0") : (s.channel[c].muted ? "1" : "0");
  // The rows around the one heard, each "NN|cell|cell|...".
  json += "],\"rows\":[";
  mgm_pattern pattern{};
  if (haveSong && mgm_get_pattern(p.song, s.pattern, &pattern) == MGM_OK) {
    bool comma = false;
    for (int r = static_cast<int>(s.row) - kRowsAround; r <= static_cast<int>(s.row) + kRowsAround; ++r) {
      json += comma ? ",\"" : "\"";
      comma = true;
      if (r >= 0 && r < static_cast<int>(pattern.rows))
        json += RowText(p.song, s.pattern, static_cast<uint32_t>(r), 0, 1 << 20);
      json += '"';
    }
  }
  json += "]}";
  mg_report(json.c_str());
  if (haveSong) p.messageReported = true;
}

}  // namespace

int main() {
  PagePlayer& p = gPage;
  char name[kNameBytes];
  for (;;) {
    int32_t argument = 0;
    while (int32_t command = mg_next_command(&argument, name, kNameBytes)) {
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
                                                      : (order > 0 ? order - 1 : 0);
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
          if (playing && argument >= 0 && static_cast<uint32_t>(argument) < p.info.channels) {
            const uint32_t c = static_cast<uint32_t>(argument);
            mgm_set_channel_mute(p.song, c, !p.heard.channel[c].muted);
            RestartAt(p, p.heardFrame);
          }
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
