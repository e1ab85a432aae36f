// libFuzzer: the decoding interface (mgm.h) driven by the input: open,
// render, seek, mute and repeat in any order.
//
// Input (the play harness's shape): one flags byte (bits 0-2 choose the
// rate, bit 3 repeats for ever), one count byte n (n mod 33 operations
// follow), the operation bytes, then the module image. Each operation byte
// is a kind (high 3 bits) and an argument (low 5 bits). Rendering is
// bounded: at most kMaxFrames frames per input, so a hang shows as a
// libFuzzer timeout.
#include <mgm.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

constexpr size_t kMaxFrames = 256 * 1024;
constexpr uint32_t kRates[8] = {0, 8000, 11025, 22050, 44100, 48000, 96000, 192000};

struct Run {
  mgm_song* song;
  size_t framesLeft;
  int16_t s16[2 * 4096];
  float f32[2 * 4096];
};

void Render(Run& run, uint32_t arg, bool asFloat) {
  size_t count = 1 + arg * 131;
  if (count > run.framesLeft) count = run.framesLeft;
  const size_t n = asFloat ? mgm_render_f32(run.song, run.f32, count) : mgm_render_s16(run.song, run.s16, count);
  if (n > count) __builtin_trap();
  run.framesLeft -= count;
  mgm_state state{};
  mgm_get_state(run.song, &state);
  // Fewer frames than asked for only at the end.
  if (n < count && !state.ended) __builtin_trap();
}

void Check(const mgm_song* song) {
  mgm_info info{};
  mgm_state state{};
  if (mgm_get_info(song, &info) != MGM_OK || mgm_get_state(song, &state) != MGM_OK) __builtin_trap();
  if (state.order >= info.orders && info.orders != 0) __builtin_trap();
  if (state.channels != info.channels || info.channels > MGM_MAX_CHANNELS) __builtin_trap();
  for (uint32_t c = 0; c < state.channels; ++c)
    if (state.channel[c].level > 32767 || state.channel[c].panning > 255) __builtin_trap();
  if (std::strlen(info.title) > 20 || !(state.position_seconds >= 0)) __builtin_trap();
  // Every cell, instrument and sample the info names can be read.
  for (uint32_t p = 0; p < info.patterns; ++p) {
    mgm_pattern pattern{};
    if (mgm_get_pattern(song, p, &pattern) != MGM_OK) __builtin_trap();
    mgm_cell cell{};
    if (pattern.rows > 0 && mgm_get_cell(song, p, pattern.rows - 1, info.channels - 1, &cell) != MGM_OK)
      __builtin_trap();
  }
  for (uint32_t i = 0; i < info.instruments; ++i) {
    mgm_instrument in{};
    if (mgm_get_instrument(song, i, &in) != MGM_OK) __builtin_trap();
    for (uint32_t k = 0; k < in.samples; ++k) {
      mgm_sample s{};
      if (mgm_get_sample(song, i, k, &s) != MGM_OK) __builtin_trap();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  size_t ops = data[1] % 33;
  if (ops > size - 2) ops = size - 2;
  const uint8_t* op = data + 2;
  const uint8_t* module = op + ops;
  const size_t moduleSize = size - 2 - ops;
  const mgm_options options{kRates[data[0] & 7], (data[0] & 8) ? -1 : 0};
  mgm_error error{};
  static Run run;
  run.song = mgm_open_memory(module, moduleSize, &options, &error);
  run.framesLeft = kMaxFrames;
  if (run.song == nullptr) {
    if (error.code == MGM_OK || error.message[0] == '\0') __builtin_trap();
    return 0;
  }
  Check(run.song);
  for (size_t i = 0; i < ops; ++i) {
    const uint32_t kind = op[i] >> 5, arg = op[i] & 31;
    switch (kind) {
      case 0: Render(run, arg, false); break;
      case 1: Render(run, arg, true); break;
      case 2: mgm_seek_seconds(run.song, arg * 3.7); break;
      case 3: mgm_seek_order(run.song, arg, arg * 3); break;
      case 4: mgm_set_channel_mute(run.song, arg, (arg & 1) != 0); break;
      case 5: mgm_set_repeat(run.song, static_cast<int32_t>(arg) - 2); break;
      case 6: Check(run.song); break;
      default: mgm_seek_seconds(run.song, arg * 0.01); break;
    }
  }
  Render(run, 31, false);
  Check(run.song);
  mgm_close(run.song);
  return 0;
}
