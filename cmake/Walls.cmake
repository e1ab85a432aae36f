# What a program may include. The sources include by their path from the
# root ("gfx/draw.h"), so the root itself on an include path would show
# music/'s internal headers to every program. Programs get instead a folder
# of links to the root's folders without music/ (project_headers); the
# player's headers come from music/public, which the music library exports.
# Only the music library itself, the tests and the benchmarks, which sit on
# top, see the whole tree (music_internal, music/CMakeLists.txt).
set(mg_project_headers ${PROJECT_BINARY_DIR}/project-headers)
file(REMOVE_RECURSE ${mg_project_headers})
file(MAKE_DIRECTORY ${mg_project_headers})
foreach(folder assets base effects gfx platform shell tools)
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${mg_project_headers}/${folder} SYMBOLIC)
endforeach()
add_library(project_headers INTERFACE)
target_include_directories(project_headers INTERFACE ${mg_project_headers})
