# The moment a build stands for, as reproducible builds define it: SOURCE_DATE_EPOCH when the
# caller sets it, else the time of the last commit, else (outside a git checkout, as from a
# source archive) the time of the top CMakeLists.txt, which an archive keeps. Dates in the manual
# pages and every time stamp in the Debian package come from it, so two builds of one commit
# agree. It is read when the build folder is configured, and again after each commit or
# checkout, which the build notices through git's log of HEAD.
set(TESSARK_SOURCE_DATE_FROM_GIT OFF)
if(DEFINED ENV{SOURCE_DATE_EPOCH} AND "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
  set(TESSARK_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
else()
  execute_process(COMMAND git -C "${PROJECT_SOURCE_DIR}" log -1 --format=%ct
                  OUTPUT_VARIABLE TESSARK_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE git_status ERROR_QUIET)
  execute_process(COMMAND git -C "${PROJECT_SOURCE_DIR}" rev-parse --absolute-git-dir
                  OUTPUT_VARIABLE git_dir OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE git_dir_status ERROR_QUIET)
  if(git_dir_status EQUAL 0 AND EXISTS "${git_dir}/logs/HEAD")
    set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${git_dir}/logs/HEAD")
  endif()
  if(git_status EQUAL 0 AND TESSARK_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    set(TESSARK_SOURCE_DATE_FROM_GIT ON)
  else()
    file(TIMESTAMP "${PROJECT_SOURCE_DIR}/CMakeLists.txt" TESSARK_SOURCE_DATE_EPOCH "%s" UTC)
  endif()
endif()
