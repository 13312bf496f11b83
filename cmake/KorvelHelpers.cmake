# korvel_library(NAME SOURCES ... DEPS ...): a static library of the system, named korvel_NAME,
# whose headers are included as "NAME/file.h" from src/.
function(korvel_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(korvel_${name} STATIC ${ARG_SOURCES})
  target_include_directories(korvel_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(korvel_${name} PUBLIC ${ARG_DEPS})
endfunction()

# korvel_test(NAME SOURCES ... DEPS ...): one GoogleTest program, registered with CTest.
function(korvel_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  include(GoogleTest)
  # Test names carry their program's name, so `ctest -R network_` picks an area's tests.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_PREFIX "${name}."
    PROPERTIES ENVIRONMENT "KORVEL_SOURCE_DIR=${PROJECT_SOURCE_DIR};KORVEL_BINARY_DIR=${PROJECT_BINARY_DIR}")
endfunction()

# korvel_uses_tool(NAME): the test program runs the built korvel binary
# (tests/support/korvel_tool.h), so korvel and the demo content root it reads by default are
# built first.
function(korvel_uses_tool name)
  add_dependencies(${name} korvel demo_content)
  target_compile_definitions(${name} PRIVATE KORVEL_EXECUTABLE="$<TARGET_FILE:korvel>")
endfunction()

# korvel_bench(NAME SOURCES ... DEPS ...): one Google Benchmark program.
function(korvel_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# Adds every listed subdirectory that has a CMakeLists.txt, so subsystems can grow one by one.
function(korvel_add_subdirectories)
  foreach(dir ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()
