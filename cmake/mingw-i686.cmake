# 32-bit x86 Windows build: the release. Its programs run here under Wine's
# 32-bit loader, in a 64-bit prefix (WoW64).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(PLIMSETT_MINGW_PREFIX i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
find_program(PLIMSETT_WINE NAMES wine PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(PLIMSETT_WINE NAMES wine)
set(CMAKE_CROSSCOMPILING_EMULATOR ${PLIMSETT_WINE})
