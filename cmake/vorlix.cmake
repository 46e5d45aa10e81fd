# vorlix_library(NAME SOURCES...): one static library per folder, its headers included
# by path from the top of the tree ("platform/rtl/strings.h").
function(vorlix_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# vorlix_tests(NAME LIBS... [SANITIZE]): a GoogleTest program of the sources in the
# folder's tests/ directory. SANITIZE labels its tests for the sanitizer run in CI.
function(vorlix_tests name)
  cmake_parse_arguments(T "SANITIZE" "" "LIBS;SOURCES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  set(label unit)
  if(T_SANITIZE)
    set(label sanitize)
  endif()
  # One CTest test per program, not per case: a process per case spent most of CI's time
  # starting processes (Qt and the sanitizers' runtimes) rather than testing.
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS ${label})
endfunction()

# vorlix_test_folder(DIR LIBS... [SANITIZE]): each DIR/*_test.cpp becomes a test program
# of its own, named after the file, so one failing build does not hide the others' results.
function(vorlix_test_folder dir)
  cmake_parse_arguments(T "SANITIZE" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  foreach(src ${sources})
    get_filename_component(stem ${src} NAME_WE)
    get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    if(T_SANITIZE)
      vorlix_tests(${folder}_${stem} LIBS ${T_LIBS} SOURCES ${src} SANITIZE)
    else()
      vorlix_tests(${folder}_${stem} LIBS ${T_LIBS} SOURCES ${src})
    endif()
  endforeach()
endfunction()
