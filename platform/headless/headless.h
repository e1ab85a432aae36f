// Controls of the headless backend, for tests and offline capture.
//
// The clock is the virtual one of platform/shared/virtual_clock.h: it moves
// only when the program sleeps, so every paced frame measures exactly
// 8.333333 ms.
#pragma once
#include <cstdint>

using HeadlessFrameSink = void (*)(const uint32_t* pixels, int width, int height,
                                   void* user);

// Back to the start state: empty message queue, clock at 0, calendar time 0,
// monitor 640x480, no sink, no injected failures.
void HeadlessReset();
void HeadlessSetCalendarSeconds(uint32_t seconds);
// Client size the window gets when it is made borderless.
void HeadlessSetMonitorSize(int width, int height);
// Called by every PresentFrame with the bottom-up frame.
void HeadlessSetFrameSink(HeadlessFrameSink sink, void* user);
// Places a message for the window in the queue (seen by the next pump).
void HeadlessPostMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);
// Makes OpenPresentationWindow fail as if the class could not be registered.
void HeadlessSetWindowCreationFails(bool fails);
// After `count` more successful allocations every further one fails;
// a negative count never fails.
void HeadlessFailPageAllocationsAfter(int64_t count);
void HeadlessFailSongHeapAllocationsAfter(int64_t count);
// Only the page allocation with this number (0 = the next one) fails;
// negative: none.
void HeadlessFailOnePageAllocation(int64_t number);

uint64_t HeadlessPresentedFrames();
bool HeadlessWindowIsBorderless();
uint64_t HeadlessCounter();
