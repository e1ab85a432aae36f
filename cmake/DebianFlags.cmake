# Debian's hardening flags for the packages' build (MG_DEBIAN_PACKAGE):
# dpkg-buildflags with every hardening feature (stack protector, fortify,
# full RELRO with BIND_NOW), for every target. Its -g and -O2 are left out:
# no debug symbol packages are made, and the build type sets the
# optimisation.
set(mg_debian_env DEB_BUILD_MAINT_OPTIONS=hardening=+all
    "DEB_CFLAGS_MAINT_STRIP=-g -O2" "DEB_CXXFLAGS_MAINT_STRIP=-g -O2")
foreach(kind CPPFLAGS CFLAGS CXXFLAGS LDFLAGS)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${mg_debian_env} dpkg-buildflags --get ${kind}
                  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                  OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "dpkg-buildflags failed (dpkg-dev; run scripts/setup)")
  endif()
  separate_arguments(mg_debian_${kind} UNIX_COMMAND "${value}")
endforeach()
message(STATUS "Debian's build flags: ${mg_debian_CPPFLAGS} ${mg_debian_CXXFLAGS} ${mg_debian_LDFLAGS}")
add_compile_options(${mg_debian_CPPFLAGS} "$<$<COMPILE_LANGUAGE:C>:${mg_debian_CFLAGS}>"
                    "$<$<COMPILE_LANGUAGE:CXX>:${mg_debian_CXXFLAGS}>")
add_link_options(${mg_debian_LDFLAGS})
