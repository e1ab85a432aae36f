// Startup: window, music, effect states, tables, font, texts, frame loop.
#pragma once

// Runs the whole presentation and returns its exit code.
int RunPresentation();

struct Timeline;
// The running presentation's script state (for tests and tools).
const Timeline* PresentationTimeline();
