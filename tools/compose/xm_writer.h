// Writes a score as an XM module image and packs it as one LZ4 block.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/compose/score.h"

// The module image: header, packed patterns, instruments with their 8-bit
// delta-coded samples. Linear frequency table.
std::vector<uint8_t> WriteModule(const Score& score);

// A plain LZ4 block (no frame), high compression at its maximum level.
std::vector<uint8_t> CompressBlock(const std::vector<uint8_t>& data);

// The header the startup includes: the sizes of the module and its block.
std::string WriteSizeHeader(uint32_t moduleSize, uint32_t blockSize);
