korvel_fuzz(lua_sproto_fuzz SOURCES lua_sproto_fuzz.cpp DEPS korvel_lua_modules)
# The schema text compiler the module tests use.
target_include_directories(lua_sproto_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/tests)
