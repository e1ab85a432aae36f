// The frames xm-render will write, known before the first is rendered.
#pragma once
#include <mgm.h>

#include <cstdint>
#include <string>

#include "tools/common/module_input.h"

// Frames from the start position to where the render will end, at most
// `limit`: a second song of the same module runs there without mixing.
uint64_t CountFrames(const ModuleInput& input, const mgm_options& options, uint32_t startOrder, uint64_t limit);

// A regular file, or a name where none is yet: written from its start
// and able to seek back to its header.
bool IsRegularOrNew(const std::string& path);
