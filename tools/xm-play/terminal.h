// The terminal in single-key mode for xm-play, restored on every way out.
#pragma once

// What ReadKey returns besides a plain character (its byte value).
enum Key { KEY_NONE = -1, KEY_LEFT = 256, KEY_RIGHT, KEY_UP, KEY_DOWN };

// Single keys without echo when stdin is a terminal; also makes Ctrl-C and
// termination requests set the stop flag instead of killing the program.
void EnterKeyMode();
// Puts the terminal back as it was (safe to call more than once).
void LeaveKeyMode();
// The signal that asked to stop (SIGINT, SIGTERM, SIGHUP), 0 for none yet.
int StopSignal();
// Waits up to `ms` for a key: a character, an arrow (KEY_LEFT ...) or
// KEY_NONE.
int ReadKey(int ms);
// The width of the terminal on standard output (80 when unknown).
int TerminalColumns();
bool OutputIsTerminal();
