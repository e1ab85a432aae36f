# The browser build (Emscripten from Debian, offline): the libraries Linux
# takes from the system are compiled from the same Debian sources, since
# Emscripten ports would download.
include(${CMAKE_CURRENT_LIST_DIR}/DebianSource.cmake)

add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions> $<$<COMPILE_LANGUAGE:CXX>:-fno-rtti>)

# stb is header-only: a folder holding nothing but a link to the host's stb
# headers, so that <stb/...> resolves and no other host header is seen.
set(mg_stb_root "${PROJECT_BINARY_DIR}/stb-include")
if(NOT EXISTS "${mg_stb_root}/stb/stb_image.h")
  if(NOT EXISTS /usr/include/stb/stb_image.h)
    message(FATAL_ERROR "stb headers missing (libstb-dev; run scripts/setup)")
  endif()
  file(MAKE_DIRECTORY "${mg_stb_root}")
  file(CREATE_LINK /usr/include/stb "${mg_stb_root}/stb" SYMBOLIC)
endif()
include_directories(SYSTEM "${mg_stb_root}")

# LZ4: the version the Linux build links (liblz4-dev), from Debian's source.
mg_debian_installed_version(liblz4-dev mg_lz4_version)
mg_debian_source(lz4 "${mg_lz4_version}" mg_lz4_dir)
add_library(lz4 STATIC "${mg_lz4_dir}/lib/lz4.c")
target_include_directories(lz4 SYSTEM PUBLIC "${mg_lz4_dir}/lib")
target_compile_options(lz4 PRIVATE -w)
