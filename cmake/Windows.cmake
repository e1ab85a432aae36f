# What the Windows cross build needs besides the compiler: the libraries
# that Linux takes from the system, built from the same Debian sources, and
# the header-only stb without the rest of the host's /usr/include.
include(${CMAKE_CURRENT_LIST_DIR}/CrossBuild.cmake)

# An intro is small: no exceptions or RTTI in the presentation's own code,
# unused functions dropped at link time (not -fdata-sections: on PE it puts
# zero-filled variables into .data, which costs their whole size in the file).
# No errno from sqrt: the square roots are the bare SSE instruction, without
# a branch to MinGW's sqrt for negative arguments (the same NaN as on Linux).
# Functions and jump targets unaligned: on Linux the effects and the mixer
# ran as fast either way, within the benchmarks' noise (loops stay aligned).
add_compile_options(-ffunction-sections -fno-asynchronous-unwind-tables -fno-ident -fno-math-errno
                    -falign-functions=1 -falign-jumps=1 -falign-labels=1
                    $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions> $<$<COMPILE_LANGUAGE:CXX>:-fno-rtti>)
add_link_options(-Wl,--gc-sections)
# Link-time optimisation of every Windows program: across files the
# compiler inlines what is called once, drops what a constant argument rules
# out and merges the startup's steps. Each function keeps the options of its
# own file (-Oz, -Os, -O2, -ffp-contract=off, SSE2 arithmetic); the link
# gives the ones that do not travel with the functions. The objects also
# hold ordinary code, so that the archives' indices list their symbols.
add_compile_options(-flto -ffat-lto-objects)
add_link_options(-flto=4 -ffunction-sections -fno-asynchronous-unwind-tables
                 -falign-functions=1 -falign-jumps=1 -falign-labels=1)

# stb (header-only) through a folder of its own; LZ4 from Debian's source
# of the version the Linux build links (the block functions are all the
# program uses).
mg_host_header_folder(stb stb stb_image.h libstb-dev mg_stb_root)
include_directories(SYSTEM "${mg_stb_root}")
mg_lz4_from_debian_source(lz4.c lz4hc.c)

# Each folder marks its own files' optimisation for this build
# (mg_windows_optimisation, cmake/WindowsOptimisation.cmake); LZ4 is made
# here: its block decoder runs once, at startup.
mg_windows_optimisation(lz4 ALL -Oz)

# mg_link_windows_presentation(<target>): how the presentation is linked.
function(mg_link_windows_presentation target)
  # The presentation loads at its preferred address (no base relocations, so
  # no address randomisation) and carries no link-time stamp (the same
  # sources give the same file). The map beside it says what the file holds
  # (scripts/windows-size).
  target_link_options(${target} PRIVATE -s
    -Wl,--disable-dynamicbase,--disable-reloc-section,--no-insert-timestamp
    -nostartfiles -Wl,--entry=_PresentationEntry,--disable-auto-import
    "-Wl,-T,${CMAKE_CURRENT_FUNCTION_LIST_DIR}/windows-sections.ld"
    "-Wl,-Map=$<TARGET_FILE_DIR:${target}>/${target}.map")
  set_property(TARGET ${target} APPEND PROPERTY
               LINK_DEPENDS "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/windows-sections.ld")
endfunction()
