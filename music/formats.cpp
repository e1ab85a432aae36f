// The formats the decoding interface opens, in the order their probes are
// asked: each probe looks for its format's own mark, so the order only
// matters for images that carry none.
#include <cstddef>
#include <cstdint>

#include "music/module_format.h"
#include "music/source.h"

namespace mgm {
namespace {

const ModuleFormat* const kFormats[] = {&kXmFormat, &kModFormat, &kS3mFormat, &kItFormat};

}  // namespace

const ModuleFormat* ProbeModuleFormat(const uint8_t* head, std::size_t size) {
  if (head == nullptr) return nullptr;
  for (const ModuleFormat* format : kFormats)
    if (format->probe(head, size)) return format;
  return nullptr;
}

const ModuleFormat& ChooseModuleFormat(const uint8_t* head, std::size_t size) {
  const ModuleFormat* format = ProbeModuleFormat(head, size);
  return format != nullptr ? *format : kXmFormat;
}

const ModuleFormat& ModuleFormatOfRules(const FormatRules* rules) {
  for (const ModuleFormat* format : kFormats)
    if (format->rules == rules) return *format;
  return kXmFormat;
}

// The source stays open for the loader, which reads it again from its
// start (a stream is read once).
int LoadAnyFormat(Song& song, ModuleSource& source, SongHeap* heap, LoadReport& report) {
  uint8_t head[kProbeBytes];
  uint32_t imageBytes = 0;
  OpenSource(source);
  if (IsSourceOpen(source)) {
    imageBytes = MeasureSourceImage(source);
    ReadSourceAt(source, 0, head, static_cast<int32_t>(imageBytes < kProbeBytes ? imageBytes : kProbeBytes));
  }
  SeekSource(source, 0, false);
  return ChooseModuleFormat(head, imageBytes).load(song, source, heap, report);
}

const ModuleFormat* ModuleFormatOfKind(int kind) {
  for (const ModuleFormat* format : kFormats)
    if (format->kind == kind) return format;
  return nullptr;
}

}  // namespace mgm
