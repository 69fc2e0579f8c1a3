# The logic (everything above src/platform) built for this machine with AddressSanitizer and UBSan, linked
# against tests/native's in-memory fake of the platform calls. Unit tests
# that need no Windows run here through CTest; tests/fuzz holds the
# libFuzzer targets (scripts/testing/fuzz.sh runs them).
set(CMAKE_CXX_STANDARD 23)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)

# Coverage instrumentation everywhere, so the fuzz targets see into the
# library; the unit tests simply do not use it.
set(KESTROVA_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=all)
# libstdc++ 12 calls its own deprecated get_temporary_buffer from stable_sort.
add_compile_options(-Wall -Wextra -Wno-deprecated-declarations -g -fno-omit-frame-pointer ${KESTROVA_SANITIZERS} -fsanitize=fuzzer-no-link)
add_link_options(${KESTROVA_SANITIZERS})

find_package(ZLIB REQUIRED)

# Every floor of src/ but platform, whose place the fake in tests/native
# takes; each floor sees only its own and the lower floors' headers, as in the
# Windows build.
include(${CMAKE_SOURCE_DIR}/cmake/floors.cmake)
kestrova_add_floors(kestrova_native SKIP platform EXCLUDE "/main(_with_notice)?\\.cpp$")
file(GLOB KESTROVA_FAKE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/native/fake_*.cpp)
add_library(kestrova_native_platform STATIC ${KESTROVA_FAKE_SOURCES})
kestrova_floor_include_dir(platform KESTROVA_NATIVE_PLATFORM_INCLUDE)
target_include_directories(kestrova_native_platform PRIVATE ${KESTROVA_NATIVE_PLATFORM_INCLUDE} ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(kestrova_native_platform PUBLIC kestrova_native_conventions)
target_link_libraries(kestrova_native_storage PUBLIC ZLIB::ZLIB)
# The tests' identity, as in the Windows test tree.
include(${CMAKE_SOURCE_DIR}/cmake/app_identity.cmake)
kestrova_app_identity_source(native quorrel Quorrel quorrel_app KESTROVA_NATIVE_IDENTITY)
target_sources(kestrova_native_bootstrap PRIVATE ${KESTROVA_NATIVE_IDENTITY})

include(${CMAKE_SOURCE_DIR}/cmake/test_hosts.cmake)
# The digest is not checked by anything built here.
set(KESTROVA_TEST_UV_SHA256 "0000000000000000000000000000000000000000000000000000000000000000")
# What the tests link: every floor, the fake's test helpers, and all of src/.
add_library(kestrova_native STATIC ${CMAKE_SOURCE_DIR}/tests/native/test_support.cpp
  ${CMAKE_SOURCE_DIR}/tests/native/console_capture.cpp)
target_include_directories(kestrova_native PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(kestrova_native PUBLIC kestrova_native_bootstrap)
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/network/catalogue_hosts.cpp PROPERTIES COMPILE_DEFINITIONS
  "KESTROVA_GITHUB_HOST=\"${KESTROVA_TEST_GITHUB_HOST}\";KESTROVA_GH_PROXY1_HOST=\"${KESTROVA_TEST_PROXY1_HOST}\";KESTROVA_GH_PROXY2_HOST=\"${KESTROVA_TEST_PROXY2_HOST}\";KESTROVA_PYPI_MIRROR_HOST=\"${KESTROVA_TEST_PYPI_MIRROR_HOST}\";KESTROVA_PYPI_HOST=\"${KESTROVA_TEST_PYPI_HOST}\";KESTROVA_UV_SHA256=\"${KESTROVA_TEST_UV_SHA256}\";KESTROVA_PROBE_PORT=\"${KESTROVA_TEST_PROBE_PORT}\"")

enable_testing()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
include(GoogleTest)

# Unit tests that exercise real Windows calls (or Windows handles in the test
# itself) run only under Wine; every other tests/*_test.cpp runs here too.
set(KESTROVA_WINDOWS_ONLY_TESTS
  console_lines_test    # swaps the real standard-error handle
  file_lock_test        # byte-range locks of the real file system
  file_replace_test     # rename and delete semantics of the real file system
  internet_settings_test  # the registry
  provision_locks_test  # the same, between the launcher's two locks
  sha256_test           # CNG
  update_signature_test # CNG
  shared_directory_test   # access lists and owners
  source_stamp_test     # a file held open with no sharing
  volume_facts_test)    # the volumes of the Wine prefix
file(GLOB KESTROVA_UNIT_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*_test.cpp)
foreach(src ${KESTROVA_UNIT_TESTS})
  get_filename_component(n ${src} NAME_WE)
  if(n IN_LIST KESTROVA_WINDOWS_ONLY_TESTS)
    continue()
  endif()
  add_executable(${n} ${src})
  target_link_libraries(${n} PRIVATE kestrova_native GTest::gtest_main)
  target_compile_definitions(${n} PRIVATE KESTROVA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  gtest_discover_tests(${n} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endforeach()

# Fuzz targets; each also runs once over its seed corpus as a CTest test.
file(GLOB KESTROVA_FUZZ_TARGETS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/fuzz/*_fuzz.cpp)
foreach(src ${KESTROVA_FUZZ_TARGETS})
  get_filename_component(n ${src} NAME_WE)
  add_executable(${n} ${src})
  target_link_libraries(${n} PRIVATE kestrova_native)
  target_link_options(${n} PRIVATE -fsanitize=fuzzer)
  set(corpus ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/${n})
  add_test(NAME fuzz_seeds.${n} COMMAND ${n} -runs=0 ${corpus})
endforeach()
