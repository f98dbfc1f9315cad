# Fails when a file of the widget layer includes a header of a layer above it.
file(GLOB sources ${FOLDER}/*.h ${FOLDER}/*.cpp)
foreach(source IN LISTS sources)
  file(STRINGS ${source} includes REGEX "^#include \"ui/(shell|library|variables|wizard|simplify)/")
  if(includes)
    message(SEND_ERROR "${source} includes a higher layer: ${includes}")
  endif()
endforeach()
