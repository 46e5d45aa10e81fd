# Embedded layouts. vorlix_layouts(TARGET FILES...) embeds each layout file (*.vxl, UTF-8)
# into TARGET, registered under the file's stem upper-cased ("tests/layouts/TfrmTest.vxl"
# -> "TFRMTEST") for FindLayoutResource (platform/classes/layout_resources.h).
#
# Each file becomes a generated source holding its bytes and a static registration. For a
# static library those objects are handed to whoever links it, directly on the link line,
# since nothing refers to them by name and an archive member would be left out.
#
# This file is also the generator: run as a script with IN, OUT and NAME defined.

if(CMAKE_SCRIPT_MODE_FILE)
  file(READ "${IN}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # 24 bytes per line keeps the generated file readable in a diff.
  string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){24})" "\\1\n  " bytes "${bytes}")
  file(WRITE "${OUT}.tmp"
"// Generated from ${IN} by cmake/layouts.cmake.
#include \"platform/classes/layout_resources.h\"

namespace {

const unsigned char kLayout[] = {
  ${bytes}0x00};

const bool kRegistered = (RegisterLayoutResource(\"${NAME}\", kLayout, ${size}), true);

}  // namespace
")
  file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
  file(REMOVE "${OUT}.tmp")
  return()
endif()

set(VORLIX_LAYOUTS_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

function(vorlix_layouts target)
  set(generated)
  foreach(file ${ARGN})
    get_filename_component(path ${file} ABSOLUTE)
    get_filename_component(stem ${file} NAME_WE)
    string(TOUPPER ${stem} name)
    set(out ${CMAKE_CURRENT_BINARY_DIR}/layouts/${target}_${stem}.cpp)
    add_custom_command(
      OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -DIN=${path} -DOUT=${out} -DNAME=${name} -P ${VORLIX_LAYOUTS_SCRIPT}
      DEPENDS ${path} ${VORLIX_LAYOUTS_SCRIPT}
      COMMENT "Embedding layout ${name}"
      VERBATIM)
    list(APPEND generated ${out})
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_sources(${target} PRIVATE ${generated})
  else()
    add_library(${target}_layouts OBJECT ${generated})
    target_link_libraries(${target}_layouts PRIVATE platform_classes)
    target_link_libraries(${target} INTERFACE $<TARGET_OBJECTS:${target}_layouts>)
    add_dependencies(${target} ${target}_layouts)
  endif()
endfunction()
