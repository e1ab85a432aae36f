# Debian source packages that builds compile from (musl's math, LZ4 for the
# cross builds), unpacked once per machine into a cache that every build
# folder shares, so that only the first configure needs the network.
if(NOT MG_SOURCE_CACHE)
  if(NOT "$ENV{MG_SOURCE_CACHE}" STREQUAL "")
    set(mg_cache_root "$ENV{MG_SOURCE_CACHE}")
  elseif(NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
    set(mg_cache "$ENV{XDG_CACHE_HOME}")
  elseif(NOT "$ENV{HOME}" STREQUAL "")
    set(mg_cache "$ENV{HOME}/.cache")
  else()
    message(FATAL_ERROR "set MG_SOURCE_CACHE: neither XDG_CACHE_HOME nor HOME is set")
  endif()
  if(NOT mg_cache_root)
    set(mg_cache_root "${mg_cache}/molten-glass/debian-src")
  endif()
  set(MG_SOURCE_CACHE "${mg_cache_root}" CACHE PATH
      "Where Debian source packages are unpacked, shared by every build folder" FORCE)
endif()

# mg_debian_source(<package> <version> <out-var>)
# Sets <out-var> to the top folder of Debian's source package <package>,
# unpacked by `apt-get source` into the cache unless it is there already.
# apt-get takes the cache's own configuration (apt/apt.conf: deb-src
# entries and lists apart from the system's, written by scripts/setup, which
# also installs dpkg-dev); without it, the system's.
# <version> may be empty for the archive's current one (then the first one
# fetched stays). Configures running at once wait for each other's fetch.
function(mg_debian_source package version out)
  set(cache "${MG_SOURCE_CACHE}")
  if(version)
    set(spec "${package}=${version}")
    string(REGEX REPLACE "[^A-Za-z0-9.+~-]" "_" slot "${version}")
  else()
    set(spec "${package}")
    set(slot "current")
  endif()
  set(root "${cache}/${package}/${slot}")
  file(MAKE_DIRECTORY "${cache}/${package}")
  file(LOCK "${cache}/${package}/.lock" GUARD FUNCTION TIMEOUT 1800
       RESULT_VARIABLE locked)
  if(NOT locked EQUAL 0)
    message(FATAL_ERROR "cannot lock ${cache}/${package}: ${locked}")
  endif()
  if(NOT EXISTS "${root}/.unpacked")
    # Unpacked beside the cache entry and renamed into place when whole, so
    # that an interrupted fetch leaves nothing that looks complete.
    set(partial "${root}.partial")
    file(REMOVE_RECURSE "${partial}" "${root}")
    file(MAKE_DIRECTORY "${partial}")
    message(STATUS "Fetching Debian source package ${spec} into ${root}")
    set(apt_environment)
    if(EXISTS "${cache}/apt/apt.conf")
      set(apt_environment "APT_CONFIG=${cache}/apt/apt.conf")
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E env ${apt_environment} apt-get source -q "${spec}"
                    WORKING_DIRECTORY "${partial}"
                    RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
    if(NOT result EQUAL 0)
      file(REMOVE_RECURSE "${partial}")
      message(FATAL_ERROR "apt-get source ${spec} failed (run scripts/setup):\n${errors}")
    endif()
    file(TOUCH "${partial}/.unpacked")
    file(RENAME "${partial}" "${root}")
  endif()
  file(GLOB candidates LIST_DIRECTORIES true "${root}/${package}-*")
  foreach(candidate IN LISTS candidates)
    if(IS_DIRECTORY "${candidate}")
      set(${out} "${candidate}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "no unpacked source of ${package} under ${root} (remove it to fetch again)")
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
