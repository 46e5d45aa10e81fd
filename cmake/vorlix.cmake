# 0 compiles each library as one translation unit: a build so configured finds every clash
# of file-local names, not only those of sources that happen to share a batch today.
set(VORLIX_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per translation unit of a library")

# vorlix_library(NAME SOURCES...): one static library per folder, its headers included
# by path from the top of the tree ("platform/rtl/strings.h").
function(vorlix_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  # Libraries are compiled in batches of eight sources per translation unit, which parses
  # the window layer's headers once per batch rather than once per file (the grid's
  # library: 135 CPU-seconds file by file, 48 in batches). Names local to a source file
  # (anonymous namespace, static) must therefore be unique within its library, and what a
  # source declares at file scope (a using-directive, a macro) reaches the sources after
  # it. A source that cannot share a batch sets SKIP_UNITY_BUILD_INCLUSION.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON
    UNITY_BUILD_BATCH_SIZE ${VORLIX_UNITY_BATCH_SIZE})
endfunction()

# Every test program includes GoogleTest first through one precompiled header: parsing it
# took a third of the test programs' compile time. GoogleMock stays out of it (no test uses
# it, and loading its part of the header cost each test source about 0.6 CPU-seconds).
function(vorlix_test_pch)
  if(TARGET vorlix_test_pch)
    return()
  endif()
  file(WRITE ${CMAKE_BINARY_DIR}/vorlix_test_pch.cpp "")
  add_library(vorlix_test_pch STATIC ${CMAKE_BINARY_DIR}/vorlix_test_pch.cpp)
  target_link_libraries(vorlix_test_pch PRIVATE GTest::gtest GTest::gmock)
  target_precompile_headers(vorlix_test_pch PRIVATE <gtest/gtest.h>)
  # A precompiled header serves only code compiled as it was; Qt asks for -fPIC from the
  # test programs that link it, so every test program is compiled so, and without
  # optimisation (below).
  target_compile_options(vorlix_test_pch PRIVATE -fPIC -O0)
endfunction()

# vorlix_tests(NAME LIBS... [SANITIZE]): a GoogleTest program of the sources in the
# folder's tests/ directory. SANITIZE labels its tests for the sanitizer run in CI.
function(vorlix_tests name)
  cmake_parse_arguments(T "SANITIZE" "" "LIBS;SOURCES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  # Through the precompiled header the standard library's own code loses its system-header
  # standing, and GCC 12 then reports its known false bounds warnings on string copies
  # inlined into tests (real overruns are the sanitizer run's to find).
  target_compile_options(${name} PRIVATE -fPIC -Wno-array-bounds -Wno-stringop-overread
    -Wno-stringop-overflow -Wno-restrict)
  # Test code is compiled without optimisation: -O1 cost about half again the compile time
  # of the large test bodies and bought nothing, since the work under test runs in the
  # libraries, which keep the build's level.
  target_compile_options(${name} PRIVATE -O0)
  vorlix_test_pch()
  target_precompile_headers(${name} REUSE_FROM vorlix_test_pch)
  set(label unit)
  if(T_SANITIZE)
    set(label sanitize)
  endif()
  # One CTest test per program, not per case: a process per case spent most of CI's time
  # starting processes (Qt and the sanitizers' runtimes) rather than testing.
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS ${label})
endfunction()

# vorlix_tests_without_pch(NAME...): for test programs compiled with another execution
# character set, which the precompiled header cannot serve.
function(vorlix_tests_without_pch)
  set_target_properties(${ARGN} PROPERTIES DISABLE_PRECOMPILE_HEADERS ON)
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
