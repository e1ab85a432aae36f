// The terminal in single-key mode for xm-play, restored on every way out.
#pragma once

enum Key { KEY_NONE, KEY_SPACE, KEY_PLUS, KEY_MINUS, KEY_LEFT, KEY_RIGHT, KEY_QUIT };

// Single keys without echo when stdin is a terminal; also makes Ctrl-C and
// termination requests set the stop flag instead of killing the program.
void EnterKeyMode();
// Puts the terminal back as it was (safe to call more than once).
void LeaveKeyMode();
// True once Ctrl-C (SIGINT), SIGTERM or SIGHUP arrived.
bool StopWasRequested();
// Waits up to `ms` for a key.
Key ReadKey(int ms);
// The width of the terminal on standard output (80 when unknown).
int TerminalColumns();
bool OutputIsTerminal();
