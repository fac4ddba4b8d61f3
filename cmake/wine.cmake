# Windows executables built here run under Wine, in a prefix of their own inside the build tree.
find_program(WINE64 NAMES wine64 HINTS /usr/lib/wine PATHS /usr/lib/wine REQUIRED)
find_program(WINESERVER NAMES wineserver HINTS /usr/lib/wine REQUIRED)
set(PROJECT1_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.in ${CMAKE_BINARY_DIR}/wine-run
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE
               @ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)
