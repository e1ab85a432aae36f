// What every tool does with the files it writes: never the input again,
// "-" for standard output, and nothing half-written left behind.
#pragma once
#include <cstdio>
#include <string>

// True when both names lead to one existing file (by identity: links and
// other spellings of the same path count).
bool SameFile(const std::string& a, const std::string& b);
// Removes a failed output, but only a regular file: never a device such as
// /dev/full, a pipe or a folder.
void RemoveFailedOutput(const std::string& path);
// Flushes standard output; false (with the reason on stderr, after
// "tool: ") when anything written there was lost.
bool FinishStandardOutput(const char* tool);
// fclose that also reports an earlier write error; errno tells why.
bool CloseChecked(FILE* file);
// Creates the folder (and its parents) when missing; false with *error set
// when it cannot be made or is no writable folder.
bool MakeOutputFolder(const std::string& dir, std::string* error);
