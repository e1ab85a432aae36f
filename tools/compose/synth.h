// Tiny waveforms for the module's samples, made with integer arithmetic
// only so that every build writes the same bytes.
#pragma once
#include <cstdint>
#include <vector>

// One cycle of a pulse wave: `high` samples at the upper level, the rest at
// the lower, the levels 2 x amplitude apart with no offset (a square of
// length 2 x high sits at +-amplitude).
std::vector<int8_t> SynthesisePulse(int length, int high, int amplitude);
// One rising ramp from -amplitude to +amplitude; looped ping-pong it is a
// triangle wave of twice the length.
std::vector<int8_t> SynthesiseSaw(int length, int amplitude);
// One cycle of a triangle wave.
std::vector<int8_t> SynthesiseTriangle(int length, int amplitude);
// White noise; with decay > 0 it dies away, losing 1/decay of its level per
// sample (a burst for drums).
std::vector<int8_t> SynthesiseNoise(int length, int amplitude, uint32_t seed, int decay);
// A drum thump: a sine whose period grows from startPeriod to endPeriod
// samples while its level falls linearly to zero.
std::vector<int8_t> SynthesiseKick(int length, int amplitude, int startPeriod, int endPeriod);
