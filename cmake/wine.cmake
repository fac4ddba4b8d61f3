# Windows executables built here run under Wine, in a prefix of their own inside the build tree:
# a 64-bit prefix for the 64-bit program, started by wine64, and a 32-bit one (WINEARCH=win32)
# for the 32-bit program, started by Wine's 32-bit loader (Debian's wine32:i386).
if(PROJECT1_WINEARCH STREQUAL "win32")
  find_program(PROJECT1_WINE NAMES wine HINTS /usr/lib/wine PATHS /usr/lib/wine NO_DEFAULT_PATH
               REQUIRED)
else()
  find_program(PROJECT1_WINE NAMES wine64 HINTS /usr/lib/wine PATHS /usr/lib/wine REQUIRED)
endif()
find_program(WINESERVER NAMES wineserver HINTS /usr/lib/wine REQUIRED)
set(PROJECT1_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.in ${CMAKE_BINARY_DIR}/wine-run
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE
               @ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)
