# Every dependency is a Debian package installed by scripts/setup.sh.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(ZLIB REQUIRED)
find_package(CURL REQUIRED)
find_package(nlohmann_json 3.10 REQUIRED)
find_package(CLI11 REQUIRED)
pkg_check_modules(LUA REQUIRED IMPORTED_TARGET lua5.4)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)

# Standalone Asio is header-only.
find_path(ASIO_INCLUDE_DIR asio.hpp REQUIRED)
add_library(korvel_asio INTERFACE)
target_include_directories(korvel_asio INTERFACE ${ASIO_INCLUDE_DIR})
target_compile_definitions(korvel_asio INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED)
target_link_libraries(korvel_asio INTERFACE Threads::Threads)

# Debian builds cpp-httplib as a library; its pkg-config flags say how it was built, and the
# header must be read with the same ones.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
add_library(korvel_httplib INTERFACE)
target_link_libraries(korvel_httplib INTERFACE PkgConfig::HTTPLIB Threads::Threads)

if(KORVEL_TESTS)
  find_package(GTest REQUIRED)
endif()
if(KORVEL_BENCH)
  find_package(benchmark REQUIRED)
endif()
