# xxHash (libxxhash-dev), used header-only: the frame hash. The cross builds
# see no host headers, so they get a folder holding only a link to it.
add_library(xxhash INTERFACE)
if(NOT EXISTS /usr/include/xxhash.h)
  message(FATAL_ERROR "xxHash header missing (libxxhash-dev; run scripts/setup)")
endif()
if(CMAKE_CROSSCOMPILING)
  include(${CMAKE_CURRENT_LIST_DIR}/CrossBuild.cmake)
  mg_host_header_file(xxhash xxhash.h libxxhash-dev mg_xxhash_root)
  target_include_directories(xxhash SYSTEM INTERFACE "${mg_xxhash_root}")
endif()
