// The C runtime's own generator (msvcrt's rand is the documented
// state * 214013 + 2531011 sequence) and its calendar clock.
#include "platform/random.h"

#include <cstdlib>
#include <ctime>

void SeedRandom(uint32_t seed) { std::srand(seed); }

int NextRandom() { return std::rand(); }

uint32_t CalendarSeconds() { return static_cast<uint32_t>(_time64(nullptr)); }
