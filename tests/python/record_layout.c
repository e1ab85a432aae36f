/* Prints the size and field offsets of every record of mgm.h as JSON, for
   the Python package's test: its ctypes records must be the C ones, or the
   library writes past them. */
#include <mgm.h>

#include <stddef.h>
#include <stdio.h>

static int first_record = 1, first_field = 1;

static void record(const char* name, size_t size) {
  printf("%s\n  \"%s\": {\"size\": %zu, \"fields\": {", first_record ? "{" : "}},", name, size);
  first_record = 0;
  first_field = 1;
}

static void field(const char* name, size_t offset) {
  printf("%s\"%s\": %zu", first_field ? "" : ", ", name, offset);
  first_field = 0;
}

#define RECORD(type) record(#type, sizeof(type))
#define FIELD(type, name) field(#name, offsetof(type, name))

int main(void) {
  RECORD(mgm_options);
  FIELD(mgm_options, sample_rate); FIELD(mgm_options, repeat);
  RECORD(mgm_error);
  FIELD(mgm_error, code); FIELD(mgm_error, message); FIELD(mgm_error, warnings); FIELD(mgm_error, reserved);
  RECORD(mgm_info);
  FIELD(mgm_info, title); FIELD(mgm_info, tracker); FIELD(mgm_info, channels); FIELD(mgm_info, orders);
  FIELD(mgm_info, patterns); FIELD(mgm_info, instruments); FIELD(mgm_info, samples);
  FIELD(mgm_info, restart_order); FIELD(mgm_info, initial_speed); FIELD(mgm_info, initial_bpm);
  FIELD(mgm_info, linear_frequencies); FIELD(mgm_info, sample_rate); FIELD(mgm_info, duration_seconds);
  FIELD(mgm_info, memory_bytes); FIELD(mgm_info, order_table); FIELD(mgm_info, warnings);
  FIELD(mgm_info, warning); FIELD(mgm_info, format); FIELD(mgm_info, format_name); FIELD(mgm_info, reserved);
  RECORD(mgm_channel_state);
  FIELD(mgm_channel_state, note); FIELD(mgm_channel_state, instrument); FIELD(mgm_channel_state, volume);
  FIELD(mgm_channel_state, panning); FIELD(mgm_channel_state, level); FIELD(mgm_channel_state, muted);
  FIELD(mgm_channel_state, level_left); FIELD(mgm_channel_state, level_right);
  FIELD(mgm_channel_state, frequency_hz); FIELD(mgm_channel_state, sample);
  FIELD(mgm_channel_state, sample_position); FIELD(mgm_channel_state, reserved);
  RECORD(mgm_state);
  FIELD(mgm_state, order); FIELD(mgm_state, pattern); FIELD(mgm_state, row); FIELD(mgm_state, tick);
  FIELD(mgm_state, speed); FIELD(mgm_state, bpm); FIELD(mgm_state, pass); FIELD(mgm_state, ended);
  FIELD(mgm_state, position_seconds); FIELD(mgm_state, channels); FIELD(mgm_state, channel);
  FIELD(mgm_state, voices); FIELD(mgm_state, reserved);
  RECORD(mgm_envelope);
  FIELD(mgm_envelope, points); FIELD(mgm_envelope, x); FIELD(mgm_envelope, y); FIELD(mgm_envelope, on);
  FIELD(mgm_envelope, sustain_on); FIELD(mgm_envelope, loop_on); FIELD(mgm_envelope, sustain);
  FIELD(mgm_envelope, loop_start); FIELD(mgm_envelope, loop_end);
  RECORD(mgm_instrument);
  FIELD(mgm_instrument, name); FIELD(mgm_instrument, samples); FIELD(mgm_instrument, fadeout);
  FIELD(mgm_instrument, volume_envelope); FIELD(mgm_instrument, panning_envelope);
  FIELD(mgm_instrument, vibrato_type); FIELD(mgm_instrument, vibrato_sweep);
  FIELD(mgm_instrument, vibrato_depth); FIELD(mgm_instrument, vibrato_rate); FIELD(mgm_instrument, keymap);
  FIELD(mgm_instrument, reserved);
  RECORD(mgm_sample);
  FIELD(mgm_sample, name); FIELD(mgm_sample, length); FIELD(mgm_sample, loop_start);
  FIELD(mgm_sample, loop_length); FIELD(mgm_sample, loop_type); FIELD(mgm_sample, bits);
  FIELD(mgm_sample, packed); FIELD(mgm_sample, volume); FIELD(mgm_sample, finetune);
  FIELD(mgm_sample, panning); FIELD(mgm_sample, relative_note); FIELD(mgm_sample, reserved);
  RECORD(mgm_pattern);
  FIELD(mgm_pattern, rows); FIELD(mgm_pattern, packed_bytes); FIELD(mgm_pattern, stored);
  FIELD(mgm_pattern, has_cells); FIELD(mgm_pattern, reserved);
  RECORD(mgm_cell);
  FIELD(mgm_cell, note); FIELD(mgm_cell, instrument); FIELD(mgm_cell, volume); FIELD(mgm_cell, effect);
  FIELD(mgm_cell, param);
  printf("}}\n}\n");
  return 0;
}
