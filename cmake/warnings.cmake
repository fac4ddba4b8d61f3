# Strict warnings for the project's own targets: project1_warnings is linked by each of them.
add_library(project1_warnings INTERFACE)
target_compile_options(project1_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow)
if(PROJECT1_WERROR)
  target_compile_options(project1_warnings INTERFACE -Werror)
endif()
