// The process entry of a program linked without the C runtime's startup
// (-nostartfiles, --entry=_PresentationEntry; cmake/Windows.cmake): it
// reads no command line or environment and registers no exit handlers, and
// msvcrt.dll sets itself up when it is loaded. What the startup did that
// matters is kept: the x87 unit reset as in every other program of ours,
// the static constructors in the order the runtime runs them (last first),
// the program's WinMain, and the end of the process with its result.
#include <windows.h>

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
