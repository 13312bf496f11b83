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

# OpenSSL's libcrypto as the system links it: the shared library, or, for a program whose
# KORVEL_STATIC_OPENSSL property is on, Debian's static archive (libssl-dev ships it), which
# spares the loader mapping and binding libcrypto.so at every start. A program that links it
# statically must not export its symbols (no -rdynamic), and must not link a shared library
# that needs libcrypto.so, or that library would bind to the program's copy.
get_filename_component(KORVEL_OPENSSL_LIBRARY_DIR ${OPENSSL_CRYPTO_LIBRARY} DIRECTORY)
find_library(KORVEL_OPENSSL_CRYPTO_STATIC NAMES libcrypto.a HINTS ${KORVEL_OPENSSL_LIBRARY_DIR}
             NO_DEFAULT_PATH REQUIRED)
set(KORVEL_STATIC_OPENSSL_ON "$<BOOL:$<TARGET_PROPERTY:KORVEL_STATIC_OPENSSL>>")
add_library(korvel_openssl_crypto INTERFACE)
target_include_directories(korvel_openssl_crypto INTERFACE ${OPENSSL_INCLUDE_DIR})
target_link_libraries(korvel_openssl_crypto INTERFACE
  "$<${KORVEL_STATIC_OPENSSL_ON}:${KORVEL_OPENSSL_CRYPTO_STATIC}>"
  "$<$<NOT:${KORVEL_STATIC_OPENSSL_ON}>:OpenSSL::Crypto>"
  Threads::Threads ${CMAKE_DL_LIBS})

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

# The programs allocate through mimalloc instead of glibc's malloc: a battle makes and frees
# many small objects (units, their components, bullets, effects, coins, handles), and glibc's
# free lists cost about a tenth of a siege battle's time. The shared library interposes
# malloc, free and operator new for the whole process, dlopen'ed libraries included; it adds
# about 0.1 ms to a start. The sanitizer and fuzz builds keep the allocator their runtime
# brings.
add_library(korvel_allocator INTERFACE)
if(NOT KORVEL_SANITIZE AND NOT KORVEL_FUZZ)
  find_package(mimalloc 2.0 REQUIRED)
  target_link_libraries(korvel_allocator INTERFACE mimalloc)
endif()

if(KORVEL_TESTS)
  find_package(GTest REQUIRED)
endif()
if(KORVEL_BENCH)
  find_package(benchmark REQUIRED)
endif()
