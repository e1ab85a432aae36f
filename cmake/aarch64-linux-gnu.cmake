# Cross build for 64-bit ARM Linux with Debian's gcc-aarch64-linux-gnu: the
# toolchain of tests/aarch64 (scripts/test-aarch64), whose programs run
# under qemu-user with the cross compiler's own ARM C and C++ libraries.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(aarch64_prefix aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${aarch64_prefix}-gcc)
set(CMAKE_CXX_COMPILER ${aarch64_prefix}-g++)
set(CMAKE_AR ${aarch64_prefix}-ar)
set(CMAKE_RANLIB ${aarch64_prefix}-ranlib)
set(CMAKE_STRIP ${aarch64_prefix}-strip)

set(CMAKE_FIND_ROOT_PATH /usr/${aarch64_prefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/${aarch64_prefix})
