# Checks that every C++ file in git follows .clang-format; lists the files that don't. Skipped
# (it says "Skipped:") outside a git checkout, such as an unpacked source archive, or without
# git or clang-format; failed instead in CI (skip_check.cmake).
#   cmake -D SOURCE_DIR=... -P check_format.cmake
include(${CMAKE_CURRENT_LIST_DIR}/skip_check.cmake)
find_program(GIT git)
find_program(CLANG_FORMAT clang-format)
if(NOT GIT OR NOT CLANG_FORMAT)
    skip_check("needs git and clang-format")
endif()
execute_process(COMMAND ${GIT} rev-parse --show-toplevel
    WORKING_DIRECTORY ${SOURCE_DIR} OUTPUT_VARIABLE top_level OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE not_a_checkout ERROR_QUIET)
file(REAL_PATH "${SOURCE_DIR}" source_dir)
if(not_a_checkout OR NOT top_level STREQUAL source_dir)
    skip_check("${SOURCE_DIR} is not a git checkout")
endif()

execute_process(COMMAND ${GIT} ls-files -- *.cpp *.h
    WORKING_DIRECTORY ${SOURCE_DIR} OUTPUT_VARIABLE files COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" ";" files "${files}")
list(REMOVE_ITEM files "")
if(NOT files)
    message(FATAL_ERROR "No C++ files in git under ${SOURCE_DIR}")
endif()
execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror ${files}
    WORKING_DIRECTORY ${SOURCE_DIR} COMMAND_ERROR_IS_FATAL ANY)
