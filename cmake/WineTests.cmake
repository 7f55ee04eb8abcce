# Windows test programs under Wine.
#
# Each Windows build has a Wine session of its own for the whole ctest run
# (its own Xvfb display, its own WINEPREFIX in the build folder, a zh_CN
# locale so the ANSI code page is 936, and a persistent wineserver), started
# and stopped by the fixture "<build>.wine". So the x86_64 and x86 builds'
# tests can run side by side, each on its own display.
#
# Test names begin with the build's name (windows-x64, windows-x86), so a
# failure says which build broke. Where the machine runs no 32-bit programs,
# the x86 session and every test in it are reported as skipped, with the
# reason in their output.
set(PLIMSETT_WINE_SESSION_SCRIPT "${CMAKE_SOURCE_DIR}/tests/wine/wine-session.sh")
set(PLIMSETT_WINE_FIXTURE "${PLIMSETT_BUILD_NAME}.wine")
set(PLIMSETT_SKIPPED 77)

add_test(NAME ${PLIMSETT_BUILD_NAME}.session.start
         COMMAND "${PLIMSETT_WINE_SESSION_SCRIPT}" start "${PLIMSETT_WINE_SESSION}" "${PLIMSETT_WINE}")
# The session keeps its desktop up throughout (tests/wine/desktop_keeper.cpp).
set_tests_properties(${PLIMSETT_BUILD_NAME}.session.start PROPERTIES
  FIXTURES_SETUP ${PLIMSETT_WINE_FIXTURE} TIMEOUT 600 SKIP_RETURN_CODE ${PLIMSETT_SKIPPED}
  ENVIRONMENT "PLIMSETT_DESKTOP_KEEPER=$<TARGET_FILE:desktop_keeper>")
add_test(NAME ${PLIMSETT_BUILD_NAME}.session.stop
         COMMAND "${PLIMSETT_WINE_SESSION_SCRIPT}" stop "${PLIMSETT_WINE_SESSION}")
set_tests_properties(${PLIMSETT_BUILD_NAME}.session.stop PROPERTIES
  FIXTURES_CLEANUP ${PLIMSETT_WINE_FIXTURE} TIMEOUT 120)

# add_wine_test(<name> <target or command> [DESKTOP] [TIMEOUT <s>] [ARGS <arg>...])
# Registers the test "<build>.<name>". A target runs under Wine; any other
# command runs here and starts its Windows programs itself, through the
# emulator it is handed (CMAKE_CROSSCOMPILING_EMULATOR). DESKTOP marks a
# test that needs the display to itself (focus, activation, real input) or
# shows a window at all: a window shown takes the foreground, and with it
# the keys another test sends. Such tests of one build never run at the
# same time as each other.
function(add_wine_test name target)
  cmake_parse_arguments(ARG "DESKTOP" "TIMEOUT" "ARGS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 180)
  endif()
  set(test ${PLIMSETT_BUILD_NAME}.${name})
  set(command ${target})
  if(NOT TARGET ${target})
    set(command "${CMAKE_SOURCE_DIR}/tests/wine/unless-skipped.sh" "${PLIMSETT_WINE_SESSION}"
                ${target})
  endif()
  add_test(NAME ${test} COMMAND ${command} ${ARG_ARGS})
  set_tests_properties(${test} PROPERTIES
    FIXTURES_REQUIRED ${PLIMSETT_WINE_FIXTURE} TIMEOUT ${ARG_TIMEOUT}
    SKIP_RETURN_CODE ${PLIMSETT_SKIPPED})
  if(ARG_DESKTOP)
    set_tests_properties(${test} PROPERTIES RESOURCE_LOCK ${PLIMSETT_BUILD_NAME}.desktop)
  endif()
endfunction()
