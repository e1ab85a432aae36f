// How every tool ends when something outside its own work stops it: out
// of memory (one line, status 1) or a reader that closed its pipe (as Unix
// filters end: no line, the status of SIGPIPE). Either way the outputs
// still marked unfinished are removed.
#pragma once

// Runs a program's main: std::bad_alloc becomes "TOOL: out of memory" and
// status 1.
int RunProgram(const char* tool, int (*body)(int, char**), int argc, char** argv);
// True for the errno of a write whose reader has gone.
bool IsClosedPipe(int error);
// Ends the process by SIGPIPE (status 141 in a shell), saying nothing.
[[noreturn]] void EndByClosedPipe();
