# What `cmake --install` puts into a prefix, and the Debian packages CPack
# builds from it: the programs, the player as a library (shared with a
# versioned soname, and static), its headers under one include folder, a
# pkg-config file, a CMake package, and a man page per program.
#
# Three install components, one Debian package each:
#   library      libmolten-glass-music1      the shared library
#   development  libmolten-glass-music-dev   headers, static library, the
#                                            .so link, pkg-config and CMake files
#   programs     molten-glass-cathedral      the programs and their man pages
# MG_DEBIAN_PACKAGE=ON (scripts/package) adds each package's copyright and
# changelog.gz to its documentation folder.
set(CMAKE_INSTALL_DOCDIR share/doc/molten-glass-cathedral CACHE PATH "Documentation")
include(GNUInstallDirs)

set(mg_music_include_dir "${CMAKE_INSTALL_INCLUDEDIR}/molten-glass-music")

# The player library: the player's own code (the decoding interface of
# mgm.h and the host operations of player.h) with the parts of the platform
# layer it needs (POSIX threads, files, memory), the SDL2 audio device with
# SDL2 loaded only when a host operation opens it (so a program that only
# decodes needs no SDL2 at all), and the portable math the programs compute
# with, so that it gives their very bytes.
if(TARGET platform_sdl)
  find_package(Threads REQUIRED)
  file(GLOB mg_music_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/music/*.cpp ${PROJECT_SOURCE_DIR}/music/mix/*.cpp)

  # Compiled once, position-independent, for both libraries; the POSIX
  # sources, the SDL audio device with SDL2 loaded at run time
  # (platform/sdl-dlopen/) and the portable math are the platform layer's
  # own objects. Hidden by default: only what MGM_API marks leaves the
  # shared library.
  add_library(molten_glass_music_objects OBJECT ${mg_music_sources})
  target_include_directories(molten_glass_music_objects PRIVATE ${PROJECT_SOURCE_DIR}/music/public)
  target_link_libraries(molten_glass_music_objects PRIVATE music_headers mg_version)
  target_compile_options(molten_glass_music_objects PRIVATE -fvisibility=hidden -fvisibility-inlines-hidden)
  set_target_properties(molten_glass_music_objects PROPERTIES POSITION_INDEPENDENT_CODE ON)
  set(mg_music_objects $<TARGET_OBJECTS:molten_glass_music_objects> $<TARGET_OBJECTS:platform_posix>
                       $<TARGET_OBJECTS:platform_sdl_dlopen> $<TARGET_OBJECTS:portable_math>)
  add_library(molten_glass_music SHARED ${mg_music_objects})

  # The static library holds one object, the library linked together
  # (ld -r, section groups resolved inside it) in which every defined name
  # but the mgm_* calls is made local: a program linked with it keeps its own
  # sin, pow, CreateLock or StartMusic, and the library its own. The code is
  # the very code of the shared library; only the symbols' binding changes.
  set(mg_music_joined ${CMAKE_CURRENT_BINARY_DIR}/molten-glass-music-joined.o)
  add_custom_command(OUTPUT ${mg_music_joined}
    COMMAND ${CMAKE_LINKER} -r --force-group-allocation -o ${mg_music_joined}.all "${mg_music_objects}"
    COMMAND ${CMAKE_OBJCOPY} --wildcard --keep-global-symbol=mgm_* ${mg_music_joined}.all ${mg_music_joined}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${mg_music_joined}.all
    DEPENDS "${mg_music_objects}"
    COMMENT "The static player library's one object, only mgm_* global"
    COMMAND_EXPAND_LISTS VERBATIM)
  set_source_files_properties(${mg_music_joined} PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
  add_library(molten_glass_music_static STATIC ${mg_music_joined})
  set_target_properties(molten_glass_music_static PROPERTIES LINKER_LANGUAGE CXX)
  foreach(target molten_glass_music molten_glass_music_static)
    target_include_directories(${target} PUBLIC
      $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/music/public>
      $<INSTALL_INTERFACE:${mg_music_include_dir}>)
    target_link_libraries(${target} PRIVATE Threads::Threads ${CMAKE_DL_LIBS})
    set_target_properties(${target} PROPERTIES OUTPUT_NAME molten-glass-music)
  endforeach()
  # The static library is C++ and uses the C library's math beyond the
  # portable functions: a program linked by the C compiler needs both.
  target_link_libraries(molten_glass_music_static PRIVATE stdc++ m)
  # Only the decoding interface and the host operations (all mgm_*) leave
  # the shared library, each with the symbol version MGM_1; the portable
  # math and every internal name stay inside it.
  set(mg_music_exports ${PROJECT_SOURCE_DIR}/cmake/install/music-exports.map)
  target_link_options(molten_glass_music PRIVATE -Wl,--version-script=${mg_music_exports} -Wl,--no-undefined)
  set_target_properties(molten_glass_music PROPERTIES
    VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR} LINK_DEPENDS ${mg_music_exports})
  set_target_properties(molten_glass_music_static PROPERTIES EXPORT_NAME music_static)
  set_target_properties(molten_glass_music PROPERTIES EXPORT_NAME music)

  install(TARGETS molten_glass_music molten_glass_music_static EXPORT MoltenGlassMusicTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library NAMELINK_COMPONENT development
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT library)
  # mgm.h at the top (`#include <mgm.h>` with pkg-config's --cflags), the
  # host operations as <music/player.h>.
  install(FILES ${PROJECT_SOURCE_DIR}/music/public/mgm.h DESTINATION ${mg_music_include_dir}
          COMPONENT development)
  install(FILES ${PROJECT_SOURCE_DIR}/music/public/music/player.h DESTINATION ${mg_music_include_dir}/music
          COMPONENT development)
  # The reference (docs/mgm.md), the man page mgm(3) and the examples go
  # with the headers, in the development package's own documentation folder.
  set(mg_dev_doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/libmolten-glass-music-dev)
  install(FILES ${PROJECT_SOURCE_DIR}/docs/mgm.md DESTINATION ${mg_dev_doc_dir} COMPONENT development)
  install(FILES ${PROJECT_SOURCE_DIR}/examples/render_wav.c ${PROJECT_SOURCE_DIR}/examples/sdl_play.c
                ${PROJECT_SOURCE_DIR}/examples/pattern_print.c
          DESTINATION ${mg_dev_doc_dir}/examples COMPONENT development)
  # The page's header names the version.
  set(mg_library_page ${PROJECT_BINARY_DIR}/man/mgm.3.gz)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/install/man/mgm.3 ${PROJECT_BINARY_DIR}/man3/mgm.3 @ONLY)
  add_custom_command(OUTPUT ${mg_library_page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND gzip -9nc ${PROJECT_BINARY_DIR}/man3/mgm.3 > ${mg_library_page}
    DEPENDS ${PROJECT_BINARY_DIR}/man3/mgm.3)
  add_custom_target(library_man_page ALL DEPENDS ${mg_library_page})
  install(FILES ${mg_library_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man3 COMPONENT development)

  # pkg-config: the shared library by default, `--static` adds threads,
  # libdl and the C++ runtime (no SDL2: the library loads it to play).
  # Relocatable: the prefix is found from where the .pc file lies.
  file(RELATIVE_PATH mg_pc_to_prefix "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
  string(REGEX REPLACE "/$" "" mg_pc_to_prefix "${mg_pc_to_prefix}")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/install/molten-glass-music.pc.in
                 ${PROJECT_BINARY_DIR}/molten-glass-music.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/molten-glass-music.pc
          DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)

  # find_package(MoltenGlassMusic): MoltenGlassMusic::music (shared) and
  # MoltenGlassMusic::music_static.
  include(CMakePackageConfigHelpers)
  set(mg_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/MoltenGlassMusic)
  install(EXPORT MoltenGlassMusicTargets NAMESPACE MoltenGlassMusic::
          DESTINATION ${mg_cmake_dir} COMPONENT development)
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/install/MoltenGlassMusicConfig.cmake.in
    ${PROJECT_BINARY_DIR}/MoltenGlassMusicConfig.cmake INSTALL_DESTINATION ${mg_cmake_dir})
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/MoltenGlassMusicConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/MoltenGlassMusicConfig.cmake
                ${PROJECT_BINARY_DIR}/MoltenGlassMusicConfigVersion.cmake
          DESTINATION ${mg_cmake_dir} COMPONENT development)
endif()

# The programs, each with its man page written for people
# (cmake/install/man/NAME.1.in), its footer filled with the version and the
# date of the changelog's latest entry; built with every program (gzip is
# all they need) and installed compressed (gzip -9n, as
# Debian wants them). tests/tools/man_pages.sh keeps each page's options in
# step with the program's --help.
file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/install/debian/changelog mg_changelog_trailer
     REGEX "^ -- " LIMIT_COUNT 1)
if(NOT mg_changelog_trailer MATCHES ", ([0-9][0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  message(FATAL_ERROR "cmake/install/debian/changelog: no date in \"${mg_changelog_trailer}\"")
endif()
set(mg_day ${CMAKE_MATCH_1})
set(mg_year ${CMAKE_MATCH_3})
set(mg_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND mg_months ${CMAKE_MATCH_2} mg_month)
math(EXPR mg_month "${mg_month} + 1")
if(mg_month LESS 10)
  set(mg_month 0${mg_month})
endif()
set(MG_MAN_DATE ${mg_year}-${mg_month}-${mg_day})
set(MG_VERSION ${PROJECT_VERSION})
set(mg_man_pages "")
foreach(program molten-glass molten-glass-capture xm-render xm-play xm-info)
  if(NOT TARGET ${program})
    continue()
  endif()
  install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
  if(NOT CMAKE_CROSSCOMPILING)
    set(page ${PROJECT_BINARY_DIR}/man/${program}.1)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/install/man/${program}.1.in ${page} @ONLY)
    add_custom_command(OUTPUT ${page}.gz
      COMMAND gzip -9nkf ${page}
      DEPENDS ${page}
      COMMENT "Man page of ${program}" VERBATIM)
    list(APPEND mg_man_pages ${page}.gz)
    install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT programs)
  endif()
endforeach()
if(mg_man_pages)
  add_custom_target(man_pages ALL DEPENDS ${mg_man_pages})
endif()
# Each package's documentation folder. For Debian: the machine-readable
# copyright (it holds the licence) and the changelog, compressed.
if(MG_DEBIAN_PACKAGE)
  set(mg_debian_packages library libmolten-glass-music1 development libmolten-glass-music-dev
                         programs molten-glass-cathedral)
  file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/install/debian/changelog mg_changelog_top LIMIT_COUNT 1)
  if(NOT mg_changelog_top MATCHES "^molten-glass-cathedral \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "cmake/install/debian/changelog starts with \"${mg_changelog_top}\": "
                        "add an entry for ${PROJECT_VERSION}")
  endif()
  set(mg_changelog ${PROJECT_BINARY_DIR}/debian/changelog)
  add_custom_command(OUTPUT ${mg_changelog}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/debian
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/cmake/install/debian/changelog ${mg_changelog}
    COMMAND gzip -9nf ${mg_changelog}
    DEPENDS ${PROJECT_SOURCE_DIR}/cmake/install/debian/changelog VERBATIM)
  add_custom_target(debian_changelog ALL DEPENDS ${mg_changelog}.gz)
  while(mg_debian_packages)
    list(POP_FRONT mg_debian_packages component package)
    install(FILES ${PROJECT_SOURCE_DIR}/cmake/install/debian/copyright ${mg_changelog}.gz
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
  endwhile()
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR}
          COMPONENT programs)
else()
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
          DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT programs)
endif()

# The Debian packages, one per component; the development package needs
# the library of the same version and pkg-config, nothing more (the static
# library's C++ runtime comes with the compiler, build-essential's g++).
set(CPACK_PACKAGE_NAME molten-glass-cathedral)
set(CPACK_PACKAGE_VENDOR "the Molten Glass Cathedral authors")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Each package's synopsis is the first line of its component's description.
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_CONTACT "the Molten Glass Cathedral authors <authors@molten-glass.invalid>")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL library development programs)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # libsdl2, liblz4, libc from the binaries
# The shlibs file of the library package: a program built against 1.1.0
# runs with 1.1.0 or any later 1.x (the ABI rules of mgm.h).
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://molten-glass.invalid/")

set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME libmolten-glass-music1)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
# The host operations open SDL2 (dlopen) to play; decoding needs nothing.
set(CPACK_DEBIAN_LIBRARY_PACKAGE_RECOMMENDS "libsdl2-2.0-0")
# ldconfig runs through dpkg's trigger.
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/cmake/install/debian/triggers)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_COMPONENT_LIBRARY_DESCRIPTION
"XM, MOD, S3M and IT tracker module player library
The tracker module player of Molten Glass Cathedral as a shared library:
FastTracker II XM, ProTracker MOD (1 ... 32 channels, and 15-sample
Soundtracker ones), ScreamTracker 3 S3M and Impulse Tracker IT modules, each
by its own tracker's rules. Its decoding interface (mgm.h) opens a module from
memory or a file and renders it into the caller's buffer as 16-bit or float
stereo at 8000 to 192000 Hz, with seeking, muting and the song's instruments,
patterns and playing state; no device, thread or global state. Its host
operations (music/player.h) play one song at 48000 Hz through SDL2's audio on
a render thread of their own (SDL2 is loaded only then).")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libmolten-glass-music-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libmolten-glass-music1 (= ${PROJECT_VERSION}), pkg-config")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
"XM, MOD, S3M and IT tracker module player library (development files)
The headers of the XM, MOD, S3M and IT player library of Molten Glass
Cathedral (a plain C interface: mgm.h, music/player.h), the static library,
and the files that find it: a pkg-config file (molten-glass-music) and a CMake
package (MoltenGlassMusic); with the reference (mgm.md), the man page mgm(3)
and example programs.")

set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME molten-glass-cathedral)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SUGGESTS "ffmpeg")
set(CPACK_COMPONENT_PROGRAMS_DESCRIPTION
"real-time software-rendered demo with its own XM module player
A real-time audiovisual presentation in the demo-intro tradition: every pixel
computed in software and its own chiptune played by its own XM tracker module
player. With the player's command-line tools (xm-render, xm-play, xm-info),
which play XM, MOD, S3M and IT modules, and the offline capture tool, which
writes frames as PNG files or a video (through ffmpeg).")

set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
include(CPack)
