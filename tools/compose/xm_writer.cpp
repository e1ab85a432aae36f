#include "tools/compose/xm_writer.h"

#include <lz4.h>
#include <lz4hc.h>

#include <cstring>

namespace {

void Put8(std::vector<uint8_t>* out, int value) { out->push_back(static_cast<uint8_t>(value)); }

void Put16(std::vector<uint8_t>* out, uint32_t value) {
  Put8(out, value & 0xFF);
  Put8(out, (value >> 8) & 0xFF);
}

void Put32(std::vector<uint8_t>* out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// A fixed-width text field, padded with `fill`.
void PutText(std::vector<uint8_t>* out, const std::string& text, size_t width, uint8_t fill) {
  for (size_t i = 0; i < width; ++i) out->push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : fill);
}

void PutPackedCell(std::vector<uint8_t>* out, const ScoreCell& cell) {
  const uint8_t fields[5] = {cell.note, cell.instrument, cell.volume, cell.effect, cell.param};
  uint8_t mask = 0;
  for (int i = 0; i < 5; ++i) {
    if (fields[i] != 0) mask |= static_cast<uint8_t>(1 << i);
  }
  if (mask == 0x1F) {
    // All five present: the plain form is one byte shorter.
    for (uint8_t field : fields) Put8(out, field);
    return;
  }
  Put8(out, 0x80 | mask);
  for (int i = 0; i < 5; ++i) {
    if (mask & (1 << i)) Put8(out, fields[i]);
  }
}

void PutEnvelope(std::vector<uint8_t>* out, const ScoreEnvelope& envelope) {
  for (size_t i = 0; i < 12; ++i) {
    Put16(out, i < envelope.x.size() ? envelope.x[i] : 0);
    Put16(out, i < envelope.y.size() ? envelope.y[i] : 0);
  }
}

void PutInstrument(std::vector<uint8_t>* out, const ScoreInstrument& instrument) {
  const size_t start = out->size();
  Put32(out, 263);  // header size: the usual 263 bytes
  PutText(out, instrument.name, 22, 0);
  Put8(out, 0);    // type
  Put16(out, 1);   // one sample
  Put32(out, 40);  // sample header size
  for (int note = 0; note < 96; ++note) Put8(out, 0);
  PutEnvelope(out, instrument.volEnvelope);
  PutEnvelope(out, instrument.panEnvelope);
  Put8(out, static_cast<int>(instrument.volEnvelope.x.size()));
  Put8(out, static_cast<int>(instrument.panEnvelope.x.size()));
  Put8(out, instrument.volEnvelope.sustain);
  Put8(out, instrument.volEnvelope.loopStart);
  Put8(out, instrument.volEnvelope.loopEnd);
  Put8(out, instrument.panEnvelope.sustain);
  Put8(out, instrument.panEnvelope.loopStart);
  Put8(out, instrument.panEnvelope.loopEnd);
  Put8(out, instrument.volEnvelope.type);
  Put8(out, instrument.panEnvelope.type);
  Put8(out, instrument.vibType);
  Put8(out, instrument.vibSweep);
  Put8(out, instrument.vibDepth);
  Put8(out, instrument.vibRate);
  Put16(out, instrument.fadeout);
  while (out->size() - start < 263) Put8(out, 0);  // reserved

  // The sample header, then the data as 8-bit deltas.
  Put32(out, static_cast<uint32_t>(instrument.data.size()));
  Put32(out, instrument.loopStart);
  Put32(out, instrument.loopLength);
  Put8(out, instrument.volume);
  Put8(out, static_cast<uint8_t>(instrument.finetune));
  Put8(out, instrument.loopType);
  Put8(out, instrument.panning);
  Put8(out, static_cast<uint8_t>(instrument.relativeNote));
  Put8(out, 0);  // reserved: plain, not 4-bit packed
  PutText(out, instrument.name, 22, 0);
  int8_t previous = 0;
  for (int8_t value : instrument.data) {
    Put8(out, static_cast<uint8_t>(value - previous));
    previous = value;
  }
}

}  // namespace

std::vector<uint8_t> WriteModule(const Score& score) {
  std::vector<uint8_t> out;
  PutText(&out, "Extended Module: ", 17, 0);
  PutText(&out, score.title, 20, 0);
  Put8(&out, 0x1A);
  PutText(&out, "mg compose", 20, ' ');
  Put16(&out, 0x0104);
  Put32(&out, 20 + 256);  // header size from this field on
  Put16(&out, static_cast<uint32_t>(score.order.size()));
  Put16(&out, static_cast<uint32_t>(score.restart));
  Put16(&out, static_cast<uint32_t>(score.channels));
  Put16(&out, static_cast<uint32_t>(score.patterns.size()));
  Put16(&out, static_cast<uint32_t>(score.instruments.size()));
  Put16(&out, 1);  // linear frequency table
  Put16(&out, static_cast<uint32_t>(score.speed));
  Put16(&out, static_cast<uint32_t>(score.bpm));
  for (int i = 0; i < 256; ++i) Put8(&out, i < static_cast<int>(score.order.size()) ? score.order[i] : 0);

  for (const ScorePattern& pattern : score.patterns) {
    std::vector<uint8_t> packed;
    for (const ScoreCell& cell : pattern.cells) PutPackedCell(&packed, cell);
    Put32(&out, 9);
    Put8(&out, 0);
    Put16(&out, static_cast<uint32_t>(pattern.rows));
    Put16(&out, static_cast<uint32_t>(packed.size()));
    out.insert(out.end(), packed.begin(), packed.end());
  }
  for (const ScoreInstrument& instrument : score.instruments) PutInstrument(&out, instrument);
  return out;
}

std::vector<uint8_t> CompressBlock(const std::vector<uint8_t>& data) {
  std::vector<uint8_t> block(LZ4_compressBound(static_cast<int>(data.size())));
  int size = LZ4_compress_HC(reinterpret_cast<const char*>(data.data()), reinterpret_cast<char*>(block.data()),
                             static_cast<int>(data.size()), static_cast<int>(block.size()), LZ4HC_CLEVEL_MAX);
  block.resize(size > 0 ? static_cast<size_t>(size) : 0);
  return block;
}

std::string WriteSizeHeader(uint32_t moduleSize, uint32_t blockSize) {
  return "// Written by tools/compose from assets/music.score; do not edit.\n"
         "#pragma once\n"
         "#include <cstdint>\n"
         "\n"
         "// Bytes of the embedded module once decompressed, and of its LZ4 block.\n"
         "inline constexpr uint32_t kMusicModuleSize = " +
         std::to_string(moduleSize) +
         ";\n"
         "inline constexpr uint32_t kMusicBlockSize = " +
         std::to_string(blockSize) + ";\n";
}
