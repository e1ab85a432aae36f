// The words a cut walk finds for what a cut leaves out.
#include "music/cut_walk.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace mgm {
namespace {

struct Text {
  char* at;
  size_t size;
  size_t used = 0;
  void Add(const char* format, const char* word, unsigned a = 0, unsigned b = 0) {
    if (used + 1 >= size) return;
    const int n = std::snprintf(at + used, size - used, format, word, a, b);
    if (n > 0) used = used + size_t(n) < size ? used + size_t(n) : size - 1;
  }
};

}  // namespace

void DescribeCut(CutWalk& walk, const char* noun, const CutFate* fates, uint32_t count, uint32_t first,
                 const char* lost) {
  Text out{walk.detail, sizeof walk.detail, std::strlen(walk.detail)};
  bool named = false;
  for (const CutFate fate : {CutFate::Cut, CutFate::Lost}) {
    uint32_t n = 0, low = 0, high = 0;
    for (uint32_t i = 0; i < count; ++i) {
      if (fates[i] != fate) continue;
      if (n++ == 0) low = i + first;
      high = i + first;
    }
    if (n == 0) continue;
    out.Add("%s", out.used == 0 ? ": " : ", ");
    const bool range = high - low + 1 == n;
    if (!named && range) out.Add(n == 1 ? "%s " : "%ss ", noun);
    if (n == 1) {
      out.Add("%s%u is ", "", low);
    } else if (range) {
      out.Add("%s%u ... %u are ", "", low, high);
    } else if (!named) {
      out.Add("%s%u ", "", n);
      out.Add("%ss are ", noun);
    } else {
      out.Add("%s%u others are ", "", n);
    }
    out.Add("%s", fate == CutFate::Cut ? "cut short" : lost);
    named = true;
  }
}

}  // namespace mgm
