# GoogleTest: the system's own on Linux; for a cross-build, built from
# Debian's googletest sources with the same toolchain.
if(CMAKE_CROSSCOMPILING)
  set(KLD2KML_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for a cross-build")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${KLD2KML_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  # googletest's own build names its targets GTest::gtest_main, GTest::gmock … too.
else()
  find_package(GTest REQUIRED)
endif()

# A folder of this source tree as the test programs see it.
function(kld2kml_test_path out path)
  if(WIN32 AND CMAKE_CROSSCOMPILING)
    kld2kml_windows_path(native "${path}")
    set(${out} "${native}" PARENT_SCOPE)
  else()
    set(${out} "${path}" PARENT_SCOPE)
  endif()
endfunction()

# kld2kml_add_test(NAME SOURCES... [LIBS libs...] [ENV vars...] [ARGS arguments...])
# One test program, registered with CTest under its own name, run with ARGS,
# linked with the test-support library (tests/support) besides LIBS.
function(kld2kml_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;ENV;ARGS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} kld2kml_test_support)
  kld2kml_test_path(data "${PROJECT_SOURCE_DIR}/tests/data")
  target_compile_definitions(${name} PRIVATE KLD2KML_TEST_DATA="${data}")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name} ${ARG_ARGS})
  if(ARG_ENV)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${ARG_ENV}")
  endif()
endfunction()
