#include "shell/startup.h"

#ifdef _WIN32
#include <windows.h>

// Only the instance matters, and GetModuleHandleA gives it again where
// needed; the command line and the show command are ignored.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return RunPresentation(); }

// The process starts here rather than in the C runtime's startup (the
// presentation is linked without it, cmake/Windows.cmake): it reads no
// command line or environment and registers no exit handlers, and
// msvcrt.dll sets itself up when it is loaded. What the startup did that
// matters is kept: the x87 unit reset as in every other program of ours,
// the static constructors in the order the runtime runs them (last first),
// WinMain, and the end of the process with its result.
extern "C" void (*__CTOR_LIST__[])();  // -1, the constructors, 0 (from the linker)
extern "C" void _fpreset();
extern "C" [[noreturn]] void PresentationEntry() {
  _fpreset();
  int count = 0;
  while (__CTOR_LIST__[count + 1] != nullptr) ++count;
  for (; count > 0; --count) __CTOR_LIST__[count]();
  static char noCommandLine[] = "";
  ExitProcess(static_cast<UINT>(
      WinMain(GetModuleHandleA(nullptr), nullptr, noCommandLine, SW_SHOWDEFAULT)));
}
#elif defined(__EMSCRIPTEN__)
// The browser program has no command line: its page starts it.
int main() { return RunPresentation(); }
#else
#include <cstdio>
#include <string>

#include "platform/display.h"
#include "base/command_line.h"

// The desktop program: the presentation, plus the few options a Linux user
// expects of a program started from a terminal.
int main(int argc, char** argv) {
  CLI::App app{"Molten Glass Cathedral: a real-time audiovisual presentation. Borderless over "
               "the whole screen; release Escape (or close the window) to end it.",
               "molten-glass"};
  SetUpToolArguments(&app);
  bool windowed = false;
  app.add_flag("--windowed", windowed, "a 640x480 resizable window instead of the whole screen");
  if (int code = ParseToolArguments(&app, argc, argv); code >= 0) return code;
  std::string error;
  if (!PrepareDisplay(windowed, &error)) {
    std::fprintf(stderr, "molten-glass: %s\n", error.c_str());
    return kExitFailure;
  }
  return RunPresentation();
}
#endif
