# mg_debian_source(<package> <version> <out-var>)
# Unpacks Debian's source package <package> (`apt-get source`, which needs
# deb-src entries and dpkg-dev: scripts/setup provides both) once under the
# build folder and sets <out-var> to its top folder. <version> may be empty
# for the archive's current one.
function(mg_debian_source package version out)
  set(root "${PROJECT_BINARY_DIR}/_debian-src/${package}")
  set(stamp "${root}/.unpacked-${version}")
  if(NOT EXISTS "${stamp}")
    file(REMOVE_RECURSE "${root}")
    file(MAKE_DIRECTORY "${root}")
    set(spec "${package}")
    if(version)
      set(spec "${package}=${version}")
    endif()
    message(STATUS "Fetching Debian source package ${spec}")
    execute_process(COMMAND apt-get source -q "${spec}"
                    WORKING_DIRECTORY "${root}"
                    RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "apt-get source ${spec} failed (run scripts/setup):\n${errors}")
    endif()
    file(TOUCH "${stamp}")
  endif()
  file(GLOB candidates LIST_DIRECTORIES true "${root}/${package}-*")
  foreach(candidate IN LISTS candidates)
    if(IS_DIRECTORY "${candidate}")
      set(${out} "${candidate}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "no unpacked source of ${package} under ${root}")
endfunction()

# The version of an installed Debian package, for building the same one
# from source.
function(mg_debian_installed_version package out)
  execute_process(COMMAND dpkg-query -W -f=\${Version} "${package}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE version ERROR_QUIET)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${package} is not installed (run scripts/setup)")
  endif()
  set(${out} "${version}" PARENT_SCOPE)
endfunction()
