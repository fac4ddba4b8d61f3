# What both Windows toolchains share: mingw-w64's cross compilers of the target named by
# PROJECT1_MINGW_TARGET (x86_64-w64-mingw32, i686-w64-mingw32), posix thread model, and its
# libraries and headers alone.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${PROJECT1_MINGW_TARGET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PROJECT1_MINGW_TARGET}-g++-posix)
set(CMAKE_RC_COMPILER ${PROJECT1_MINGW_TARGET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${PROJECT1_MINGW_TARGET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
