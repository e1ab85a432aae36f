# The browser build (Emscripten from Debian, offline): the libraries Linux
# takes from the system are compiled from the same Debian sources, since
# Emscripten ports would download.
include(${CMAKE_CURRENT_LIST_DIR}/CrossBuild.cmake)

add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions> $<$<COMPILE_LANGUAGE:CXX>:-fno-rtti>)

# stb (header-only) through a folder of its own; LZ4 from Debian's source
# of the version the Linux build links (the block functions are all the
# program uses).
mg_host_header_folder(stb stb stb_image.h libstb-dev mg_stb_root)
include_directories(SYSTEM "${mg_stb_root}")
mg_lz4_from_debian_source(lz4.c)

# WebAssembly SIMD: the SSE2 drawing and mixing through Emscripten's SSE2
# headers, the same steps (and the same bytes) as on x86.
add_compile_options(-msimd128 -msse2)
add_link_options(-msimd128)
