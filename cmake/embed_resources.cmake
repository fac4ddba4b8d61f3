# Writes a C++ source that embeds files in the program, in one of two forms:
#   -DRESOURCES="NAME=file,NAME=file"   resources looked up by name, as the program file's
#                                       resource section holds them on Windows (see
#                                       src/forms/embedded_resources.h)
#   -DFUNCTION=ns::name -DHEADER=h -DFILE=file
#                                       one file's bytes, returned by a function the header
#                                       declares: std::string_view ns::name()
# Script mode: cmake -DOUTPUT=out.cpp <one of the above> -P embed_resources.cmake

# The bytes of a file as a C array named `array`, and their count, in `code` and `size`.
function(embed_bytes file array code size)
  file(READ "${file}" hex HEX)
  string(LENGTH "${hex}" digits)
  if(digits EQUAL 0)
    set(bytes "0")
    set(count 0)
  else()
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    math(EXPR count "${digits} / 2")
  endif()
  set(${code} "const unsigned char ${array}[] = {${bytes}};\n" PARENT_SCOPE)
  set(${size} ${count} PARENT_SCOPE)
endfunction()

if(DEFINED FUNCTION)
  embed_bytes("${FILE}" bytes array size)
  string(REGEX MATCH "^(.*)::([^:]*)$" _ "${FUNCTION}")
  string(CONCAT content
    "// Generated at build time: ${FILE} embedded in the program file.\n"
    "#include \"${HEADER}\"\n\n"
    "namespace ${CMAKE_MATCH_1} {\nnamespace {\n${array}}  // namespace\n\n"
    "std::string_view ${CMAKE_MATCH_2}() {\n"
    "    return std::string_view(reinterpret_cast<const char*>(bytes), ${size});\n}\n\n"
    "}  // namespace ${CMAKE_MATCH_1}\n")
else()
  string(REPLACE "," ";" RESOURCES "${RESOURCES}")
  set(arrays "")
  set(lookups "")
  set(index 0)
  foreach(entry IN LISTS RESOURCES)
    string(FIND "${entry}" "=" at)
    string(SUBSTRING "${entry}" 0 ${at} name)
    math(EXPR from "${at} + 1")
    string(SUBSTRING "${entry}" ${from} -1 file)
    embed_bytes("${file}" resource${index} array size)
    string(APPEND arrays "${array}")
    string(APPEND lookups "    if (name == \"${name}\") {\n"
                          "        return std::string_view(reinterpret_cast<const char*>(resource${index}), ${size});\n"
                          "    }\n")
    math(EXPR index "${index} + 1")
  endforeach()
  string(CONCAT content
    "// Generated at build time: resources embedded in the program file.\n"
    "#include \"embedded_resources.h\"\n\n"
    "namespace forms {\nnamespace {\n${arrays}}  // namespace\n\n"
    "std::optional<std::string_view> embeddedResource(std::string_view name) {\n"
    "${lookups}    return std::nullopt;\n}\n\n}  // namespace forms\n")
endif()
file(WRITE "${OUTPUT}.tmp" "${content}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
