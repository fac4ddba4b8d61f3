# The facts the program and its texts share, defined once in src/facts/facts.json: the header
# the code includes (facts.h, target `facts`) and the CMake variables of the build's own
# templates, both written by tools/facts.py as the build is configured, and again when the
# facts change.
set(PROJECT1_FACTS_FOLDER ${CMAKE_BINARY_DIR}/generated)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/src/facts/facts.json ${PROJECT_SOURCE_DIR}/tools/facts.py
             ${PROJECT_SOURCE_DIR}/tools/texts.py
             ${PROJECT_SOURCE_DIR}/src/conversion/bezdiakr_rules.h)
execute_process(COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/tools/facts.py --header
                        ${PROJECT1_FACTS_FOLDER}/facts.h
                COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/tools/facts.py --cmake
                        ${PROJECT1_FACTS_FOLDER}/facts.cmake
                COMMAND_ERROR_IS_FATAL ANY)
include(${PROJECT1_FACTS_FOLDER}/facts.cmake)

add_library(facts INTERFACE)
target_include_directories(facts INTERFACE ${PROJECT1_FACTS_FOLDER})
