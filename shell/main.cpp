#include "shell/startup.h"

#ifdef _WIN32
#include <windows.h>

// Only the instance matters, and GetModuleHandleA gives it again where
// needed; the command line and the show command are ignored. The process
// enters through platform/win32/entry.cpp, without the C runtime's startup.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return RunPresentation(); }
#elif defined(__EMSCRIPTEN__)
// The browser program has no command line: its page starts it.
int main() { return RunPresentation(); }
#else
#include <cstdio>
#include <string>

#include "base/command_line.h"
#include "platform/display.h"

// The desktop program: the presentation, plus the few options a Linux user
// expects of a program started from a terminal.
int main(int argc, char** argv) {
  CLI::App app{"Molten Glass Cathedral: a real-time audiovisual presentation. Borderless over "
               "the whole screen; release Escape (or close the window) to end it.",
               "molten-glass"};
  SetUpToolArguments(&app);
  bool windowed = false, quiet = false;
  app.add_flag("--windowed", windowed, "a 640x480 resizable window instead of the whole screen");
  app.add_flag("-q,--quiet", quiet, "no note when there is no sound device (the show plays silently)");
  if (int code = ParseToolArguments(&app, argc, argv); code >= 0) return code;
  if (!quiet) SetMissingAudioNote("molten-glass: no sound device; playing silently");
  std::string error;
  if (!PrepareDisplay(windowed, &error)) {
    std::fprintf(stderr, "molten-glass: %s\n", error.c_str());
    return kExitFailure;
  }
  return RunPresentation();
}
#endif
