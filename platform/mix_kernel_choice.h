// Which mixing kernels the user asked for, where programs read their
// environment: MG_MIX_KERNELS on Linux and in the browser (posix/); the
// Windows programs read no environment and ask for none (win32/).
#pragma once

// The kernels asked for by name ("auto", "avx2", "sse2", "scalar" or
// anything else the user wrote), or null when none was. The mixer ignores
// what it cannot run, silently: the library writes nothing to standard
// error (the tools say so themselves, tools/common/mix_kernels_note.h).
const char* RequestedMixKernels();
