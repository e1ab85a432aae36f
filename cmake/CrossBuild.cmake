# What the cross builds (Windows, web) share: they see no host headers, so a
# header-only library comes through a folder holding nothing but a link to
# the host's headers; LZ4 is compiled from Debian's source of the version
# the Linux build links.
include(${CMAKE_CURRENT_LIST_DIR}/DebianSource.cmake)

# Sets OUT to BINARY_DIR/NAME-include, which holds only a link to /usr/include/SUBDIR
# (PROBE a file in it, PACKAGE the Debian package that has it).
function(mg_host_header_folder name subdir probe package out)
  if(NOT EXISTS /usr/include/${subdir}/${probe})
    message(FATAL_ERROR "${name} headers missing (${package}; run scripts/setup)")
  endif()
  set(root "${PROJECT_BINARY_DIR}/${name}-include")
  if(NOT EXISTS "${root}/${subdir}/${probe}")
    file(MAKE_DIRECTORY "${root}")
    file(CREATE_LINK /usr/include/${subdir} "${root}/${subdir}" SYMBOLIC)
  endif()
  set(${out} "${root}" PARENT_SCOPE)
endfunction()

# Sets OUT to BINARY_DIR/NAME-include, which holds only a link to the header
# /usr/include/FILE (PACKAGE the Debian package that has it).
function(mg_host_header_file name file package out)
  if(NOT EXISTS /usr/include/${file})
    message(FATAL_ERROR "${name} header missing (${package}; run scripts/setup)")
  endif()
  set(root "${PROJECT_BINARY_DIR}/${name}-include")
  if(NOT EXISTS "${root}/${file}")
    file(MAKE_DIRECTORY "${root}")
    file(CREATE_LINK /usr/include/${file} "${root}/${file}" SYMBOLIC)
  endif()
  set(${out} "${root}" PARENT_SCOPE)
endfunction()

# The static library `lz4` from the given files of LZ4's lib/ folder.
function(mg_lz4_from_debian_source)
  mg_debian_installed_version(liblz4-dev version)
  mg_debian_source(lz4 "${version}" dir)
  list(TRANSFORM ARGN PREPEND "${dir}/lib/")
  add_library(lz4 STATIC ${ARGN})
  target_include_directories(lz4 SYSTEM PUBLIC "${dir}/lib")
  target_compile_options(lz4 PRIVATE -w)
endfunction()

# The static library `libdeflate` (its compressor, checksums and zlib
# wrapper) from Debian's source of the version the Linux build links.
function(mg_libdeflate_from_debian_source)
  mg_debian_installed_version(libdeflate-dev version)
  mg_debian_source(libdeflate "${version}" dir)
  add_library(libdeflate STATIC ${dir}/lib/deflate_compress.c ${dir}/lib/zlib_compress.c
                                ${dir}/lib/adler32.c ${dir}/lib/crc32.c ${dir}/lib/utils.c
                                ${dir}/lib/x86/cpu_features.c)
  target_include_directories(libdeflate SYSTEM PUBLIC "${dir}")
  target_compile_options(libdeflate PRIVATE -w)
endfunction()
