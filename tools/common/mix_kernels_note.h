// The tools' line about MG_MIX_KERNELS: the library ignores a value it does
// not know (or whose kernels this processor lacks) without a word, so the
// programs say so themselves, once, on standard error.
#pragma once

// Prints "MG_MIX_KERNELS=VALUE: ..." when the value will be ignored.
void NoteIgnoredMixKernels();
