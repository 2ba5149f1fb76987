# Installs a build into a scratch prefix and checks the tree as a desktop reads it: the files
# are where the launcher entry's names are looked up, and the launcher entry and the AppStream
# file pass their validators.
# Skipped (it says "Skipped:") without the two validators; failed instead in CI (skip_check.cmake).
#   cmake -D BUILD_DIR=... -D PREFIX=... -D APP_ID=... -P check_install.cmake
include(${CMAKE_CURRENT_LIST_DIR}/skip_check.cmake)
find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
find_program(APPSTREAMCLI appstreamcli)
if(NOT DESKTOP_FILE_VALIDATE OR NOT APPSTREAMCLI)
    skip_check("needs desktop-file-validate and appstreamcli")
endif()
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)

set(expected
    bin/color-palette
    share/man/man1/color-palette.1.gz
    share/applications/${APP_ID}.desktop
    share/metainfo/${APP_ID}.metainfo.xml
    share/icons/hicolor/scalable/apps/${APP_ID}.svg)
foreach(size 16 32 48 64 128 256)
    list(APPEND expected share/icons/hicolor/${size}x${size}/apps/${APP_ID}.png)
endforeach()
foreach(file IN LISTS expected)
    if(NOT EXISTS ${PREFIX}/${file})
        message(FATAL_ERROR "Not installed: ${file}")
    endif()
endforeach()

# The installed program finds its windows' module: where no display is, only the module says so.
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
        --unset=QT_QPA_PLATFORM ${PREFIX}/bin/color-palette
    ERROR_VARIABLE said RESULT_VARIABLE status)
if(NOT status EQUAL 1 OR NOT said MATCHES "^color-palette: no display to open a window on")
    message(FATAL_ERROR "The installed program didn't reach its windows (status ${status}): ${said}")
endif()

# desktop-file-validate fails only on errors; its warnings count too.
execute_process(COMMAND ${DESKTOP_FILE_VALIDATE} ${PREFIX}/share/applications/${APP_ID}.desktop
    OUTPUT_VARIABLE complaints ERROR_VARIABLE complaints COMMAND_ERROR_IS_FATAL ANY)
if(complaints)
    message(FATAL_ERROR "desktop-file-validate:\n${complaints}")
endif()

# Validates the metainfo file and checks that its launchable is in the tree.
execute_process(COMMAND ${APPSTREAMCLI} validate-tree --no-net ${PREFIX} COMMAND_ERROR_IS_FATAL ANY)

# The manual page renders without a warning of groff's, where man-db is there to render it.
find_program(MAN man)
if(MAN)
    execute_process(COMMAND ${MAN} --warnings -l ${PREFIX}/share/man/man1/color-palette.1.gz
        OUTPUT_QUIET ERROR_VARIABLE complaints COMMAND_ERROR_IS_FATAL ANY)
    if(complaints)
        message(FATAL_ERROR "man --warnings:\n${complaints}")
    endif()
endif()
