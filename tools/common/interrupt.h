// Interrupted and limited runs leave no half-written file. After
// CatchInterruptions(tool), SIGINT, SIGTERM and SIGHUP remove every output
// marked unfinished (and end a child that writes one), print one line, and
// end the tool by the same signal (status 130, 143, 129 in a shell). A
// file-size limit (ulimit -f) no longer kills the tool: the write fails with
// EFBIG like a full disk, which the tool reports and cleans up (status 1).
#pragma once
#include <string>

void CatchInterruptions(const char* tool);
// `path` is being written: removed if the run is interrupted. "-" (standard
// output) is never marked.
void MarkUnfinished(const std::string& path);
// `path` is complete (or already removed): an interruption keeps it.
void MarkFinished(const std::string& path);
// A child process that writes a marked output; ended (and waited for)
// before the output is removed. 0 forgets it.
void SetUnfinishedWriter(long pid);
// Ends the writer and removes every output still marked unfinished, saying
// nothing: for a run that ends early by another way (out of memory, a
// closed pipe).
void RemoveUnfinishedOutputs();
