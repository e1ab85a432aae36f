/* pattern_print FILE.xm [ORDER]: prints the pattern of each order (or of
   one order) as a tracker shows it: a row per line, per channel the note,
   instrument, volume column and effect. */
#include <mgm.h>
#include <stdio.h>
#include <stdlib.h>

static void print_note(uint8_t note) {
  static const char* const names[12] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};
  if (note == 0)
    printf("...");
  else if (note >= 97)
    printf("===");
  else
    printf("%s%d", names[(note - 1) % 12], (note - 1) / 12);
}

static void print_cell(const mgm_cell* c) {
  print_note(c->note);
  if (c->instrument != 0)
    printf(" %02X", c->instrument);
  else
    printf(" ..");
  if (c->volume != 0)
    printf(" %02X", c->volume);
  else
    printf(" ..");
  /* Effects 0-9 and then A (10) ... Z (35), as trackers write them. */
  if (c->effect != 0 || c->param != 0) {
    char e = c->effect < 10 ? (char)('0' + c->effect) : c->effect < 36 ? (char)('A' + c->effect - 10) : '?';
    printf(" %c%02X", e, c->param);
  } else {
    printf(" ...");
  }
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: pattern_print FILE.xm [ORDER]\n");
    return 2;
  }
  mgm_error error;
  mgm_song* song = mgm_open_file(argv[1], NULL, &error);
  if (song == NULL) {
    fprintf(stderr, "pattern_print: %s: %s\n", argv[1], error.message);
    return 1;
  }
  mgm_info info;
  mgm_get_info(song, &info);
  uint32_t first = 0, last = info.orders;
  if (argc > 2) {
    first = (uint32_t)strtoul(argv[2], NULL, 10);
    last = first + 1;
    if (first >= info.orders) {
      fprintf(stderr, "pattern_print: the song has orders 0 ... %u\n", info.orders - 1);
      mgm_close(song);
      return 2;
    }
  }
  printf("\"%s\": %u channels, %u orders\n", info.title, info.channels, info.orders);
  for (uint32_t order = first; order < last; ++order) {
    uint32_t number = info.order_table[order];
    mgm_pattern pattern;
    mgm_get_pattern(song, number, &pattern);
    printf("\norder %u: pattern %u, %u rows\n", order, number, pattern.rows);
    for (uint32_t row = 0; row < pattern.rows; ++row) {
      printf("%02X", row);
      for (uint32_t channel = 0; channel < info.channels; ++channel) {
        mgm_cell cell;
        mgm_get_cell(song, number, row, channel, &cell);
        printf(" | ");
        print_cell(&cell);
      }
      printf("\n");
    }
  }
  mgm_close(song);
  return 0;
}
