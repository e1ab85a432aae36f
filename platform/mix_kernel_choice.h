// Which mixing kernels the user asked for, where programs read their
// environment: MG_MIX_KERNELS on Linux and in the browser (posix/); the
// Windows programs read no environment and ask for none (win32/).
#pragma once

// The kernels asked for by name ("auto", "avx2", "sse2", "scalar" or
// anything else the user wrote), or null when none was.
const char* RequestedMixKernels();
// Says that the kernels asked for do not run here and which run instead
// (one line on standard error; nothing on Windows).
void ReportRefusedMixKernels(const char* requested, const char* used);
