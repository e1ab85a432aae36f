#include "shell/startup.h"

#ifdef _WIN32
#include <windows.h>

// Only the instance matters, and GetModuleHandleA gives it again where
// needed; the command line and the show command are ignored.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return RunPresentation(); }
#else
int main() { return RunPresentation(); }
#endif
