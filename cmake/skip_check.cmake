# skip_check(REASON): ends the check as skipped, saying "Skipped:", which its test takes for a
# skip. In CI (CI=true) a missing tool is a missing install step, so there the check fails
# instead, with a message that its test does not take for a skip.
macro(skip_check reason)
    if("$ENV{CI}" STREQUAL "true")
        message(FATAL_ERROR "Failed, not skipped, since CI=true: ${reason}")
    endif()
    message("Skipped: ${reason}")
    return()
endmacro()
