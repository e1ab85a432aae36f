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
  include(${CMAKE_CURRENT_LIST_DIR}/CrossBuild.cmake)
  mg_host_header_folder(cli11 CLI CLI.hpp libcli11-dev mg_cli11_root)
  target_include_directories(cli11 SYSTEM INTERFACE "${mg_cli11_root}")
  target_compile_options(cli11 INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-fexceptions -frtti>)
endif()
