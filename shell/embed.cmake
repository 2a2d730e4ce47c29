# Writes OUTPUT, a C++ fragment that holds each file of FILES (a list of
# NAME=PATH) as the byte array NAME, NUL-terminated, so that the program
# prints exactly the shipped text. Run with cmake -P.
set(text "// Made from the files of shell/ at build time; do not edit.\n")
foreach(entry ${FILES})
  string(REGEX MATCH "^([^=]+)=(.*)$" matched "${entry}")
  set(name "${CMAKE_MATCH_1}")
  file(READ "${CMAKE_MATCH_2}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(APPEND text "const char ${name}[] = {${bytes}'\\0'};\n")
endforeach()
file(WRITE "${OUTPUT}.tmp" "${text}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
