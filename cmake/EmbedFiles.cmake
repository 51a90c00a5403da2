# tavrelin_embed_folder(<target> <table name> <folder>)
# Adds a static library <target> holding every file under <folder>,
# brotli-compressed into a generated table (see src/host/embed). Files added,
# removed or changed under the folder rebuild the table.
function(tavrelin_embed_folder target table folder)
  file(GLOB_RECURSE inputs CONFIGURE_DEPENDS "${folder}/*")
  set(output "${CMAKE_CURRENT_BINARY_DIR}/generated/${table}.cpp")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND tavrelin_embed "${output}" "${table}" "${folder}"
    DEPENDS tavrelin_embed ${inputs}
    COMMENT "Embedding ${folder}"
    VERBATIM)
  add_library(${target} STATIC "${output}")
  target_link_libraries(${target} PUBLIC tavrelin_embedded)
  file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/generated/${table}.h.tmp"
    "#pragma once\n#include \"embed/embedded_files.h\"\nnamespace tavrelin::embedded {\nFileTable ${table}Table();\n}\n")
  configure_file("${CMAKE_CURRENT_BINARY_DIR}/generated/${table}.h.tmp"
    "${CMAKE_CURRENT_BINARY_DIR}/generated/${table}.h" COPYONLY)
  target_include_directories(${target} PUBLIC "${CMAKE_CURRENT_BINARY_DIR}/generated")
endfunction()
