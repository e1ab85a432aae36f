// Square roots as the bare SSE2 instruction, in place of the C runtime's
// (which set errno and call a matherr hook). The compiler emits the
// instruction wherever the program takes a root, but link-time references
// would still pull the runtime's versions, and their imports, into the exe.
// Outside link-time optimisation (cmake/Windows.cmake), so that the
// compiler goes on treating sqrt as the instruction.
#ifndef __NO_MATH_ERRNO__
#error "needs -fno-math-errno: otherwise the builtins below would call these functions"
#endif

extern "C" double sqrt(double x) { return __builtin_sqrt(x); }

extern "C" float sqrtf(float x) { return __builtin_sqrtf(x); }
