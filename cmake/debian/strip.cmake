# Run by cpack on the staging folder before it packs it (CPACK_PRE_BUILD_SCRIPTS): strips every
# ELF file as Debian's dh_strip does, symbols and the .comment and .note sections, which lintian
# calls unneeded. CMake's own strip (CPACK_STRIP_FILES) keeps .comment.
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(file IN LISTS staged)
  if(IS_SYMLINK "${file}")
    continue()
  endif()
  file(READ "${file}" magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")
    execute_process(COMMAND "${CPACK_TESSARK_STRIP}" --remove-section=.comment --remove-section=.note "${file}"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
