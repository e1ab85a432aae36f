# music/public/mgm.h writes the version for the programs compiled against
# it (MGM_VERSION_MAJOR, _MINOR, _PATCH); it must be the project's, which
# mgm_version() returns.
file(STRINGS ${PROJECT_SOURCE_DIR}/music/public/mgm.h mg_mgm_version_lines
     REGEX "^#define MGM_VERSION_(MAJOR|MINOR|PATCH) [0-9]+$")
set(mg_mgm_version "")
foreach(part MAJOR MINOR PATCH)
  string(REGEX MATCH "#define MGM_VERSION_${part} ([0-9]+)" mg_found "${mg_mgm_version_lines}")
  list(APPEND mg_mgm_version "${CMAKE_MATCH_1}")
endforeach()
list(JOIN mg_mgm_version "." mg_mgm_version)
if(NOT mg_mgm_version STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "music/public/mgm.h says version ${mg_mgm_version}, the project ${PROJECT_VERSION}: "
                      "write the same in both")
endif()
