# Shared part of the mingw-w64 toolchains. Expects PLIMSETT_MINGW_PREFIX.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${PLIMSETT_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PLIMSETT_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${PLIMSETT_MINGW_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${PLIMSETT_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained .exe: no MinGW runtime DLL beside it. No time stamp in
# the file's header, so that a build of the same source gives the same
# bytes whenever it runs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -Wl,--no-insert-timestamp")
