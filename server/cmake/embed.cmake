# norvane_embed(FUNCTION OUTPUT FILES...): generates OUTPUT, a C++ source defining
# `std::span<const norvane::EmbeddedFile> norvane::FUNCTION()` with the files'
# names (without directory) and bytes, sorted by name.
set(NV_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/embed_files.cmake)
function(norvane_embed function output)
  set(files ${ARGN})
  list(SORT files)
  string(REPLACE ";" "|" joined "${files}")
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DFUNCTION=${function} -DOUTPUT=${output} "-DFILES=${joined}"
            -P ${NV_EMBED_SCRIPT}
    DEPENDS ${files} ${NV_EMBED_SCRIPT}
    COMMENT "Embedding ${function}"
    VERBATIM)
endfunction()
