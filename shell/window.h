// The presentation window: setup and the window procedure.
#pragma once
#include <cstdint>

#include "platform/window.h"

constexpr const char* kWindowTitle = "Molten Glass Cathedral";

// Seeds the random generator with the calendar time and opens the window,
// whose creation builds gScreen and makes the window borderless. False when
// the window (or the Screen) could not be created.
bool SetUpWindow();

intptr_t WindowProc(PlatformWindow* hwnd, uint32_t message, uintptr_t wParam, intptr_t lParam);
