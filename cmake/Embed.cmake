# embed_files(<target> <symbol-prefix> FILES <file>...)
# Turns files into constant byte arrays linked into <target>:
#   extern const unsigned char <name>[]; extern const unsigned int <name>_size;
# where <name> is the file name with every non-alphanumeric character
# replaced by '_' (assets/font.png -> font_png).
function(embed_files target)
  cmake_parse_arguments(EMBED "" "" "FILES" ${ARGN})
  foreach(file IN LISTS EMBED_FILES)
    get_filename_component(name "${file}" NAME)
    string(MAKE_C_IDENTIFIER "${name}" symbol)
    set(out "${CMAKE_CURRENT_BINARY_DIR}/embedded_${symbol}.cpp")
    add_custom_command(
      OUTPUT "${out}"
      COMMAND ${CMAKE_COMMAND} -DIN=${file} -DOUT=${out} -DSYMBOL=${symbol}
              -P "${PROJECT_SOURCE_DIR}/cmake/EmbedFile.cmake"
      DEPENDS "${file}" "${PROJECT_SOURCE_DIR}/cmake/EmbedFile.cmake"
      VERBATIM)
    target_sources(${target} PRIVATE "${out}")
  endforeach()
endfunction()
