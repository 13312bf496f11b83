# korvel_library(NAME [FOLDERS folder...] [DEPS dependency...]): the static library korvel_NAME
# of the system, built from the .cpp files of its folders (paths under src/, each taken
# without its sub-folders; by default the folder of the calling CMakeLists.txt). It exposes
# only its own headers: each header of its folders is linked at configure time as
# include/korvel_NAME/<folder>/<header> in the build tree, and that directory is its public
# include directory. A library so sees its own headers and those of the libraries it
# depends on, directly or through others, and the compiler refuses the rest; headers keep
# their spelling ("battle/field/hexagon.h"). The folders and the korvel_* dependencies are
# recorded for korvel_write_layering(), whose file the include check reads.
function(korvel_library name)
  cmake_parse_arguments(ARG "" "" "FOLDERS;DEPS" ${ARGN})
  if(NOT ARG_FOLDERS)
    file(RELATIVE_PATH ARG_FOLDERS ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  set(target korvel_${name})
  set(include_dir ${PROJECT_BINARY_DIR}/include/${target})
  file(REMOVE_RECURSE ${include_dir})
  set(sources)
  foreach(folder ${ARG_FOLDERS})
    file(GLOB headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${folder}/*.h)
    file(GLOB folder_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp)
    list(APPEND sources ${folder_sources})
    file(MAKE_DIRECTORY ${include_dir}/${folder})
    foreach(header ${headers})
      get_filename_component(header_name ${header} NAME)
      file(CREATE_LINK ${header} ${include_dir}/${folder}/${header_name} SYMBOLIC)
    endforeach()
  endforeach()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${include_dir})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  set_property(GLOBAL APPEND PROPERTY KORVEL_LIBRARIES ${target})
  set_property(GLOBAL PROPERTY KORVEL_FOLDERS_${target} ${ARG_FOLDERS})
  set_property(GLOBAL PROPERTY KORVEL_DEPS_${target} ${ARG_DEPS})
endfunction()

# korvel_write_layering(FILE): writes, as JSON, every korvel library with its folders and the
# korvel libraries it depends on directly: {"sourceDir": ..., "libraries": [{"name": ...,
# "folders": [...], "dependsOn": [...]}, ...]}. Call it once every library is defined.
function(korvel_write_layering file)
  get_property(libraries GLOBAL PROPERTY KORVEL_LIBRARIES)
  set(entries)
  foreach(library ${libraries})
    get_property(folders GLOBAL PROPERTY KORVEL_FOLDERS_${library})
    get_property(deps GLOBAL PROPERTY KORVEL_DEPS_${library})
    set(korvel_deps)
    foreach(dep ${deps})
      if(dep IN_LIST libraries)
        list(APPEND korvel_deps "\"${dep}\"")
      endif()
    endforeach()
    list(TRANSFORM folders REPLACE "(.+)" "\"\\1\"")
    list(JOIN folders ", " folders)
    list(JOIN korvel_deps ", " korvel_deps)
    list(APPEND entries "    {\"name\": \"${library}\", \"folders\": [${folders}], \"dependsOn\": [${korvel_deps}]}")
  endforeach()
  list(JOIN entries ",\n" entries)
  file(CONFIGURE OUTPUT ${file} CONTENT
    "{\n  \"sourceDir\": \"${PROJECT_SOURCE_DIR}/src\",\n  \"libraries\": [\n${entries}\n  ]\n}\n")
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
  add_dependencies(${name} korvel korvel-serve demo_content)
  target_compile_definitions(${name} PRIVATE KORVEL_EXECUTABLE="$<TARGET_FILE:korvel>")
endfunction()

# korvel_script_test(NAME FILE [ARGS ...]): a Lua test, FILE (relative to the calling folder)
# run by the built `korvel script` with its own folder and tests/lua/support (the `testing`
# module) as search paths, registered with CTest as NAME; extra ARGS go to korvel script.
function(korvel_script_test name file)
  get_filename_component(script ${file} ABSOLUTE)
  get_filename_component(folder ${script} DIRECTORY)
  add_test(NAME ${name}
    COMMAND korvel script ${script} --search-path ${folder}
            --search-path ${PROJECT_SOURCE_DIR}/tests/lua/support ${ARGN})
endfunction()

# korvel_bench(NAME SOURCES ... DEPS ...): one Google Benchmark program, with the programs'
# allocator, so it measures what they do.
function(korvel_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main
                        korvel_allocator)
endfunction()

# Adds every listed subdirectory that has a CMakeLists.txt, so subsystems can grow one by one.
function(korvel_add_subdirectories)
  foreach(dir ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()
