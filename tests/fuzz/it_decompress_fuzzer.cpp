// libFuzzer: one compressed IT block of either width and either delta
// order, decoded into a buffer exactly as long as asked for: never a read
// past the stream or a write past the samples, and the samples it says it
// gave are at most those asked for.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "music/it_sample_decompress.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const bool sixteen = (data[0] & 1) != 0;
  const bool it215 = (data[0] & 2) != 0;
  const uint32_t count = (uint32_t(data[1]) << 8 | data[2]) % (mgm::ItBlockSamples(sixteen) + 1);
  static int16_t out[0x8000 + 1];
  out[count] = 0x5A5A;
  const uint32_t done = mgm::DecodeItBlock(data + 3, size - 3, sixteen, it215, out, count);
  if (done > count || out[count] != 0x5A5A) __builtin_trap();
  return 0;
}
