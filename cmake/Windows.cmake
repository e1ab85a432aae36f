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

# Size before speed where speed does not matter (-Oz): the startup, window
# and frame-loop code, the platform layer, the embedded assets, what runs
# once at startup (PNG decoding, module loading), the music's tick-rate code
# (sequencer, effect commands, envelopes: some fifty calls a second) and the
# player's and the song object's block handling (once per 1024 frames), and
# of the portable math pow and exp (the music's pitch, once a tick) and the
# reduction of huge sin and cos arguments. The drawing, the effects, the mixer, sin, cos and
# floor keep the build type's optimisation (frame and audio time).
function(mg_optimise_windows_size)
  set(cold -Oz)
  foreach(target shell shell_screen platform_win32 assets lz4)
    if(TARGET ${target})
      target_compile_options(${target} PRIVATE ${cold})
    endif()
  endforeach()
  foreach(file gfx/png_decoder.cpp gfx/font.cpp music/loader.cpp music/source.cpp
               music/sequencer.cpp music/effect_commands.cpp music/envelopes.cpp music/player.cpp
               music/mgm_song.cpp)
    get_filename_component(dir "${PROJECT_SOURCE_DIR}/${file}" DIRECTORY)
    if(EXISTS "${PROJECT_SOURCE_DIR}/${file}")
      set_property(SOURCE "${PROJECT_SOURCE_DIR}/${file}" DIRECTORY "${dir}"
                   APPEND PROPERTY COMPILE_OPTIONS ${cold})
    endif()
  endforeach()
  # The mixer at -Os: the presentation mixes eight channels, a small part of
  # its time (xm-render, which shares it, renders the same bytes slower).
  # The SSE2 drawing primitives at -O2 (-O3's unrolling and inlining cost
  # them 3 KB), the effects' own code, the text and the reference steps
  # (linked only as the blur's fallback) at -Os.
  foreach(file music/mix/mixer.cpp music/mix/mix_stretch.cpp music/mix/mix_conversion.cpp)
    set_property(SOURCE "${PROJECT_SOURCE_DIR}/${file}" DIRECTORY "${PROJECT_SOURCE_DIR}/music"
                 APPEND PROPERTY COMPILE_OPTIONS -Os)
  endforeach()
  # Of the SSE2 mixing kernels only the general ones for volumes of either
  # sign (about 2.5 KB less; steady whole volumes, the usual case, have
  # their own).
  set_property(SOURCE "${PROJECT_SOURCE_DIR}/music/mix/mix_stretch.cpp" DIRECTORY
               "${PROJECT_SOURCE_DIR}/music" APPEND PROPERTY COMPILE_DEFINITIONS MG_MIX_FEWER_KERNELS)
  foreach(file gfx/draw.cpp gfx/box_blur.cpp)
    set_property(SOURCE "${PROJECT_SOURCE_DIR}/${file}" DIRECTORY "${PROJECT_SOURCE_DIR}/gfx"
                 APPEND PROPERTY COMPILE_OPTIONS -O2)
  endforeach()
  foreach(file gfx/draw_reference.cpp gfx/text.cpp)
    set_property(SOURCE "${PROJECT_SOURCE_DIR}/${file}" DIRECTORY "${PROJECT_SOURCE_DIR}/gfx"
                 APPEND PROPERTY COMPILE_OPTIONS -Os)
  endforeach()
  target_compile_options(effects PRIVATE -Os)
  # Except the water reflection, most of the finale's time: with it at -Os
  # the finale's frames took twice as long in the frame benchmark.
  set_property(SOURCE "${PROJECT_SOURCE_DIR}/effects/water_reflection.cpp"
               DIRECTORY "${PROJECT_SOURCE_DIR}/effects" APPEND PROPERTY COMPILE_OPTIONS -O2)
  # (Appended after the -O2 the math sources carry.)
  mg_debian_source(musl "" musl_dir)
  foreach(name pow exp exp2 __rem_pio2_large scalbn __math_oflow __math_uflow __math_xflow
               __math_invalid __math_divzero)
    set_property(SOURCE "${musl_dir}/src/math/${name}.c" DIRECTORY "${PROJECT_SOURCE_DIR}/platform"
                 APPEND PROPERTY COMPILE_OPTIONS ${cold})
  endforeach()

  # The stand-ins for the C runtime's square roots stay out of link-time
  # optimisation: seen there they would be ordinary functions, called
  # instead of the instruction the compiler puts in place of sqrt.
  set_property(SOURCE "${PROJECT_SOURCE_DIR}/platform/win32/square_root.cpp"
               DIRECTORY "${PROJECT_SOURCE_DIR}/platform" APPEND PROPERTY COMPILE_OPTIONS -fno-lto)

  # The presentation loads at its preferred address (no base relocations, so
  # no address randomisation) and carries no link-time stamp (the same
  # sources give the same file). The map beside it says what the file holds
  # (scripts/windows-size).
  target_link_options(molten-glass PRIVATE -s
    -Wl,--disable-dynamicbase,--disable-reloc-section,--no-insert-timestamp
    -nostartfiles -Wl,--entry=_PresentationEntry,--disable-auto-import
    "-Wl,-T,${CMAKE_CURRENT_FUNCTION_LIST_DIR}/windows-sections.ld"
    "-Wl,-Map=$<TARGET_FILE_DIR:molten-glass>/molten-glass.map")
  set_property(TARGET molten-glass APPEND PROPERTY
               LINK_DEPENDS "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/windows-sections.ld")
endfunction()
