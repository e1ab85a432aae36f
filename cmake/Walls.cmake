# What each part may include. The sources include by their path from the
# root ("gfx/draw.h"), so the root itself on an include path would show
# every folder, music/'s internal headers too, to everything. Instead each
# library and program gets a view: a folder of links to the root's folders
# it may reach (mg_header_view). The player's headers for programs come from
# music/public, which the music library exports. Only the tests and the
# benchmarks, which sit on top, see the whole root (music_internal,
# music/CMakeLists.txt, is the player with its internals for them).

# mg_header_view(<target> <folder>...): an interface target whose include
# folder holds links to these folders of the root and nothing else.
function(mg_header_view target)
  set(view ${PROJECT_BINARY_DIR}/headers/${target})
  file(REMOVE_RECURSE ${view})
  file(MAKE_DIRECTORY ${view})
  foreach(folder IN LISTS ARGN)
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${view}/${folder} SYMBOLIC)
  endforeach()
  add_library(${target} INTERFACE)
  target_include_directories(${target} INTERFACE ${view})
endfunction()

# The layers from the bottom: base/ sees itself; platform/ itself and base/;
# the player its own folder, platform/ and base/; the drawing and the
# effects what they draw with (no shell/: they take their frame as an
# argument); the shell and the programs everything but music/'s internals,
# the tests and the benchmarks.
mg_header_view(base_headers base)
mg_header_view(platform_headers base platform)
mg_header_view(music_headers base platform music)
mg_header_view(drawing_headers assets base effects gfx platform)
mg_header_view(project_headers assets base effects gfx platform shell tools)
