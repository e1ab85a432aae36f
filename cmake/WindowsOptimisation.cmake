# mg_windows_optimisation(<target> [ALL <level>] [<level> <file>...]...)
#
# How the Windows build optimises a library's code where the build type's
# level (-O3) is not the right one; each folder marks its own files. ALL
# <level> is for every file of the target; <level> followed by files (paths
# from the calling folder, or absolute) for those files, after ALL. The
# levels: -Oz (size before speed: what runs once or per tick or per block),
# -Os (small, a little slower), -O2 (hot code that -O3 unrolls into size).
# Every file named must be one of the target's sources, in every build, so
# that renaming or splitting a marked file stops the configuration instead
# of silently changing how the Windows program is compiled.
function(mg_windows_optimisation target)
  get_target_property(target_dir ${target} SOURCE_DIR)
  get_target_property(target_sources ${target} SOURCES)
  set(known "")
  foreach(source IN LISTS target_sources)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${target_dir}" NORMALIZE OUTPUT_VARIABLE source)
    list(APPEND known "${source}")
  endforeach()
  set(level "")
  set(whole OFF)
  foreach(argument IN LISTS ARGN)
    if(argument STREQUAL "ALL")
      set(whole ON)
    elseif(argument MATCHES "^-O")
      if(whole)
        if(WIN32)
          target_compile_options(${target} PRIVATE ${argument})
        endif()
        set(whole OFF)
      else()
        set(level ${argument})
      endif()
    elseif(level STREQUAL "" OR whole)
      message(FATAL_ERROR "mg_windows_optimisation(${target}): ${argument} comes before its level")
    else()
      cmake_path(ABSOLUTE_PATH argument BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" NORMALIZE
                 OUTPUT_VARIABLE file)
      if(NOT file IN_LIST known)
        message(FATAL_ERROR "mg_windows_optimisation(${target}): ${argument} is not one of its "
                "sources; if it was renamed or split, mark the files that hold its code now")
      endif()
      if(WIN32)
        set_property(SOURCE "${file}" TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS ${level})
      endif()
    endif()
  endforeach()
endfunction()
