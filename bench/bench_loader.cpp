// LoadModule from memory and from a file: a real module, and a module of
// large samples where the windowed file read's whole-block path matters.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/loaded_song.h"
#include "tests/support/module_builder.h"

namespace {

std::string RealModule() {
  std::string here = __FILE__;
  return here.substr(0, here.rfind('/')) + "/../../shared/testdata/modules/njam-data__dali.xm";
}

std::vector<uint8_t> LargeSamples() {
  XmModule m;
  m.channels = 8;
  m.patterns = {XmPattern{.rows = 64}};
  XmInstrument in;
  std::vector<int32_t> values(1 << 20);
  for (size_t i = 0; i < values.size(); ++i) values[i] = int32_t((i * 37) % 200) - 100;
  in.samples = {Sample8(values), Sample16(values)};
  m.instruments = {in, in};
  return BuildXm(m);
}

std::string WriteTemporary(const std::vector<uint8_t>& bytes, const char* name) {
  std::string path = std::string("/tmp/") + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f != nullptr) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  return path;
}

// One load into a new heap, the last one's heap destroyed first.
void LoadOnce(benchmark::State& state, LoadedModule& module, const void* source, uint32_t size,
              uint32_t flags) {
  if (!module.Load(source, size, flags)) state.SkipWithError(module.report.message);
}

void BM_LoadRealFromMemory(benchmark::State& state) {
  std::ifstream in(RealModule(), std::ios::binary);
  const std::vector<uint8_t> image{std::istreambuf_iterator<char>(in), {}};
  if (image.empty()) return state.SkipWithError("the test module is missing");
  LoadedModule module;
  for (auto _ : state) LoadOnce(state, module, image.data(), uint32_t(image.size()), MUSIC_FROM_MEMORY);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(image.size()));
}
BENCHMARK(BM_LoadRealFromMemory);

void BM_LoadRealFromFile(benchmark::State& state) {
  const std::string path = RealModule();
  LoadedModule module;
  for (auto _ : state) LoadOnce(state, module, path.c_str(), 0, MUSIC_FROM_FILE);
}
BENCHMARK(BM_LoadRealFromFile);

void BM_LoadLargeSamples(benchmark::State& state) {
  const std::vector<uint8_t> image = LargeSamples();
  const std::string path = WriteTemporary(image, "mg_bench_loader.xm");
  const bool fromFile = state.range(0) != 0;
  LoadedModule module;
  for (auto _ : state) {
    if (fromFile)
      LoadOnce(state, module, path.c_str(), 0, MUSIC_FROM_FILE);
    else
      LoadOnce(state, module, image.data(), uint32_t(image.size()), MUSIC_FROM_MEMORY);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(image.size()));
  std::remove(path.c_str());
}
BENCHMARK(BM_LoadLargeSamples)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
