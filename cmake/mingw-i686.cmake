# Cross build for 32-bit Windows with Debian's MinGW-w64 (win32 thread
# model: threads go through CreateThread): the toolchain of the preset
# named windows (cmake --preset windows, or simply scripts/build-windows).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(mingw_prefix i686-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_prefix}-gcc)
set(CMAKE_CXX_COMPILER ${mingw_prefix}-g++)
set(CMAKE_RC_COMPILER ${mingw_prefix}-windres)
set(CMAKE_AR ${mingw_prefix}-ar)
set(CMAKE_RANLIB ${mingw_prefix}-ranlib)
set(CMAKE_STRIP ${mingw_prefix}-strip)

# Only the cross environment's headers and libraries, never the host's.
set(CMAKE_FIND_ROOT_PATH /usr/${mingw_prefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# SSE2 arithmetic as on x86-64, so float and double results match Linux.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse -ffp-contract=off")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse -ffp-contract=off")
# One self-contained executable: no runtime DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# pkg-config must not offer the host's libraries.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/${mingw_prefix}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
