# One implementation of the double-precision functions whose results the
# pictures and the music depend on (sin, cos, pow, exp, exp2, floor, fmod),
# compiled into every build so that Linux and Windows compute bit-identical
# values: the system libraries differ (mingw's x87 sin and cos reduce their
# argument differently from glibc near multiples of pi). The source is the
# C math of Debian's musl package, which is plain IEEE double arithmetic.
#
# Defines the object library portable_math, compiled once per build folder
# (position-independent where that means anything, so that the shared
# player library takes the same objects): each platform backend passes its
# objects on to every executable that links the backend, so their
# definitions take precedence over the C library's. portable_math_sources
# lists the sources.
include(${CMAKE_CURRENT_LIST_DIR}/DebianSource.cmake)

mg_debian_source(musl "" musl_dir)
set(portable_math_sources "")
foreach(name sin cos __sin __cos __rem_pio2 __rem_pio2_large pow pow_data exp exp2 exp_data
             __math_oflow __math_uflow __math_xflow __math_invalid __math_divzero
             floor fmod scalbn)
  list(APPEND portable_math_sources "${musl_dir}/src/math/${name}.c")
endforeach()
set_source_files_properties(${portable_math_sources} PROPERTIES
  INCLUDE_DIRECTORIES "${PROJECT_SOURCE_DIR}/cmake/portable-math;${musl_dir}/src/internal;${musl_dir}/arch/generic"
  COMPILE_DEFINITIONS "hidden="
  COMPILE_OPTIONS "-std=c99;-O2;-w;-fno-sanitize=all")

add_library(portable_math OBJECT ${portable_math_sources})
# For the Windows program (appended after the -O2 above): pow and exp (the
# music's pitch, once a tick) and the reduction of huge sin and cos
# arguments for size; sin, cos and floor (frame time) stay at -O2.
set(portable_math_small "")
foreach(name pow exp exp2 __rem_pio2_large scalbn __math_oflow __math_uflow __math_xflow
             __math_invalid __math_divzero)
  list(APPEND portable_math_small "${musl_dir}/src/math/${name}.c")
endforeach()
mg_windows_optimisation(portable_math -Oz ${portable_math_small})
if(NOT WIN32 AND NOT EMSCRIPTEN)
  set_target_properties(portable_math PROPERTIES POSITION_INDEPENDENT_CODE ON)
endif()
