# Writes a C++ source that embeds files as named resources (see src/forms/embedded_resources.h).
# Script mode: cmake -DOUTPUT=out.cpp -DRESOURCES="NAME=file,NAME=file" -P embed_resources.cmake
string(REPLACE "," ";" RESOURCES "${RESOURCES}")
set(arrays "")
set(lookups "")
set(index 0)
foreach(entry IN LISTS RESOURCES)
  string(FIND "${entry}" "=" at)
  string(SUBSTRING "${entry}" 0 ${at} name)
  math(EXPR from "${at} + 1")
  string(SUBSTRING "${entry}" ${from} -1 file)
  file(READ "${file}" hex HEX)
  string(LENGTH "${hex}" digits)
  if(digits EQUAL 0)
    set(bytes "0")
    set(size 0)
  else()
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    math(EXPR size "${digits} / 2")
  endif()
  string(APPEND arrays "const unsigned char resource${index}[] = {${bytes}};\n")
  string(APPEND lookups "    if (name == \"${name}\") {\n"
                        "        return std::string_view(reinterpret_cast<const char*>(resource${index}), ${size});\n"
                        "    }\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE "${OUTPUT}.tmp"
  "// Generated at build time: resources embedded in the program file.\n"
  "#include \"embedded_resources.h\"\n\n"
  "namespace forms {\nnamespace {\n${arrays}}  // namespace\n\n"
  "std::optional<std::string_view> embeddedResource(std::string_view name) {\n"
  "${lookups}    return std::nullopt;\n}\n\n}  // namespace forms\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
