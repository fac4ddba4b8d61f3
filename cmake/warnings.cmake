# Strict warnings for the project's own targets: project1_warnings is linked by each of them.
add_library(project1_warnings INTERFACE)
target_compile_options(project1_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow)
if(PROJECT1_WERROR)
  target_compile_options(project1_warnings INTERFACE -Werror)
endif()
# GCC 12 reports -Wrestrict on plain std::string concatenation at -O2/-O3, inside libstdc++
# (a known false positive of that release), so that warning is off there.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(project1_warnings INTERFACE -Wno-restrict)
endif()
