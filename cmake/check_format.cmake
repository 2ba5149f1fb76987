# Checks that every C++ file in git follows .clang-format; lists the files that don't.
#   cmake -D SOURCE_DIR=... -P check_format.cmake
execute_process(COMMAND git ls-files -- *.cpp *.h
    WORKING_DIRECTORY ${SOURCE_DIR} OUTPUT_VARIABLE files COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" ";" files "${files}")
list(REMOVE_ITEM files "")
if(NOT files)
    message(FATAL_ERROR "No C++ files in git under ${SOURCE_DIR}")
endif()
execute_process(COMMAND clang-format --dry-run --Werror ${files}
    WORKING_DIRECTORY ${SOURCE_DIR} COMMAND_ERROR_IS_FATAL ANY)
