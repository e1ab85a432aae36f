#include "platform/mix_kernel_choice.h"

#include <cstdlib>

const char* RequestedMixKernels() { return std::getenv("MG_MIX_KERNELS"); }
