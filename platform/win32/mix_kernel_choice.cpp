// The Windows programs take no settings from their environment: the mixer
// runs its widest kernels.
#include "platform/mix_kernel_choice.h"

const char* RequestedMixKernels() { return nullptr; }

void ReportRefusedMixKernels(const char*, const char*) {}
