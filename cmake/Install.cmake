# What `cmake --install` puts into a prefix, and the Debian package CPack
# builds from it: the programs, the player as a library (shared with a
# versioned soname, and static), its headers under one include folder, a
# pkg-config file, a CMake package, and a man page per program.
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
  include(${PROJECT_SOURCE_DIR}/cmake/PortableMath.cmake)
  find_package(Threads REQUIRED)
  pkg_check_modules(MG_SDL2 REQUIRED sdl2)
  file(GLOB mg_music_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/music/*.cpp ${PROJECT_SOURCE_DIR}/music/mix/*.cpp)
  file(GLOB mg_music_posix_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/platform/posix/*.cpp)
  set(mg_music_library_sources ${mg_music_sources} ${mg_music_posix_sources}
      ${PROJECT_SOURCE_DIR}/cmake/install/library_backend.cpp ${portable_math_sources})

  # Compiled once, position-independent, for both libraries.
  add_library(molten_glass_music_objects OBJECT ${mg_music_library_sources})
  # SDL2's headers only: its device functions are looked up at run time.
  target_include_directories(molten_glass_music_objects PRIVATE ${PROJECT_SOURCE_DIR}
                             ${PROJECT_SOURCE_DIR}/music/public ${MG_SDL2_INCLUDE_DIRS})
  target_link_libraries(molten_glass_music_objects PRIVATE mg_version)
  set_target_properties(molten_glass_music_objects PROPERTIES POSITION_INDEPENDENT_CODE ON)
  add_library(molten_glass_music SHARED $<TARGET_OBJECTS:molten_glass_music_objects>)
  add_library(molten_glass_music_static STATIC $<TARGET_OBJECTS:molten_glass_music_objects>)
  foreach(target molten_glass_music molten_glass_music_static)
    target_include_directories(${target} PUBLIC
      $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}> $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/music/public>
      $<INSTALL_INTERFACE:${mg_music_include_dir}>)
    target_link_libraries(${target} PRIVATE Threads::Threads ${CMAKE_DL_LIBS})
    set_target_properties(${target} PROPERTIES OUTPUT_NAME molten-glass-music)
  endforeach()
  # Only the decoding interface and the host operations leave the shared library:
  # the portable math and every internal name stay inside it.
  target_link_options(molten_glass_music PRIVATE
    -Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/install/music-exports.map -Wl,--no-undefined)
  set_target_properties(molten_glass_music PROPERTIES
    VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
    LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/install/music-exports.map)
  set_target_properties(molten_glass_music_static PROPERTIES EXPORT_NAME music_static)
  set_target_properties(molten_glass_music PROPERTIES EXPORT_NAME music)

  install(TARGETS molten_glass_music molten_glass_music_static EXPORT MoltenGlassMusicTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # mgm.h at the top (`#include <mgm.h>` with pkg-config's --cflags), the
  # host operations as <music/player.h>.
  install(FILES ${PROJECT_SOURCE_DIR}/music/public/mgm.h DESTINATION ${mg_music_include_dir})
  install(FILES ${PROJECT_SOURCE_DIR}/music/public/music/player.h DESTINATION ${mg_music_include_dir}/music)

  # pkg-config: the shared library by default, `--static` adds SDL2 and threads.
  # Relocatable: the prefix is found from where the .pc file lies.
  file(RELATIVE_PATH mg_pc_to_prefix "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
  string(REGEX REPLACE "/$" "" mg_pc_to_prefix "${mg_pc_to_prefix}")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/install/molten-glass-music.pc.in
                 ${PROJECT_BINARY_DIR}/molten-glass-music.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/molten-glass-music.pc
          DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

  # find_package(MoltenGlassMusic): MoltenGlassMusic::music (shared) and
  # MoltenGlassMusic::music_static.
  include(CMakePackageConfigHelpers)
  set(mg_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/MoltenGlassMusic)
  install(EXPORT MoltenGlassMusicTargets NAMESPACE MoltenGlassMusic::
          DESTINATION ${mg_cmake_dir})
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/install/MoltenGlassMusicConfig.cmake.in
    ${PROJECT_BINARY_DIR}/MoltenGlassMusicConfig.cmake INSTALL_DESTINATION ${mg_cmake_dir})
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/MoltenGlassMusicConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/MoltenGlassMusicConfig.cmake
                ${PROJECT_BINARY_DIR}/MoltenGlassMusicConfigVersion.cmake
          DESTINATION ${mg_cmake_dir})
endif()

# The programs, each with its man page made from its own --help and
# --version (help2man), so the page never drifts from the program.
option(MG_BUILD_MAN_PAGES "Make the programs' man pages (help2man)" OFF)
if(MG_BUILD_MAN_PAGES)
  find_program(MG_HELP2MAN help2man REQUIRED)
endif()
set(mg_man_pages "")
foreach(program molten-glass molten-glass-capture xm-render xm-play xm-info)
  if(NOT TARGET ${program})
    continue()
  endif()
  install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(MG_HELP2MAN AND NOT CMAKE_CROSSCOMPILING)
    set(page ${PROJECT_BINARY_DIR}/man/${program}.1)
    set(include_file ${PROJECT_SOURCE_DIR}/cmake/install/man/${program}.h2m)
    set(include_option "")
    set(include_depends "")
    if(EXISTS ${include_file})
      set(include_option --include=${include_file})
      set(include_depends ${include_file})
    endif()
    add_custom_command(OUTPUT ${page}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
      COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
              ${MG_HELP2MAN} --no-info --no-discard-stderr --section=1
              --source=${PROJECT_NAME} ${include_option} --output=${page} $<TARGET_FILE:${program}>
      DEPENDS ${program} ${include_depends}
      COMMENT "Man page of ${program}" VERBATIM)
    list(APPEND mg_man_pages ${page})
    install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endforeach()
if(mg_man_pages)
  add_custom_target(man_pages ALL DEPENDS ${mg_man_pages})
endif()
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package: everything above in one package.
set(CPACK_PACKAGE_NAME molten-glass-cathedral)
set(CPACK_PACKAGE_VENDOR "the Molten Glass Cathedral authors")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "real-time software-rendered demo with its own XM module player")
set(CPACK_PACKAGE_DESCRIPTION
"A real-time audiovisual presentation in the demo-intro tradition: every
pixel computed in software and its own chiptune played by its own XM
tracker module player. Includes the player's command-line tools (xm-render,
xm-play, xm-info), the offline capture tool, and the player as a library
(libmolten-glass-music) with its headers, pkg-config file and CMake package.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_CONTACT "the Molten Glass Cathedral authors <authors@molten-glass.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
# Linking the static library needs SDL2's development files.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libsdl2-dev, pkg-config")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # libsdl2, liblz4, libc from the binaries
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}_${PROJECT_VERSION}")
include(CPack)
