# CLI11 (libcli11-dev, header-only): the command-line parser of the tools.
# The cross build sees no host headers, so it gets a folder holding only a
# link to the host's CLI headers. CLI11 reports errors by exceptions, which
# the Windows build otherwise turns off: the tools that parse arguments
# turn them back on for their own code.
add_library(cli11 INTERFACE)
if(NOT EXISTS /usr/include/CLI/CLI.hpp)
  message(FATAL_ERROR "CLI11 headers missing (libcli11-dev; run scripts/setup)")
endif()
if(CMAKE_CROSSCOMPILING)
  set(mg_cli11_root "${PROJECT_BINARY_DIR}/cli11-include")
  if(NOT EXISTS "${mg_cli11_root}/CLI/CLI.hpp")
    file(MAKE_DIRECTORY "${mg_cli11_root}")
    file(CREATE_LINK /usr/include/CLI "${mg_cli11_root}/CLI" SYMBOLIC)
  endif()
  target_include_directories(cli11 SYSTEM INTERFACE "${mg_cli11_root}")
  target_compile_options(cli11 INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-fexceptions -frtti>)
endif()
