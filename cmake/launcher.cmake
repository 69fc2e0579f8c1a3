# Everything but the catalogue and the application's identity is built once,
# floor by floor (kestrova_<floor>), and gathered as kestrova_core; each
# launcher variant (release hosts, loopback hosts for tests, another
# application) links its own <name>_catalogue, which holds both.
include(${CMAKE_CURRENT_LIST_DIR}/app_identity.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/app_version.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/floors.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/company_mirror.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/update_feed.cmake)
# Only the launchers search System32 alone for DLLs; test programs keep the
# usual order (the planted-DLL test needs a program that does).
add_library(kestrova_dll_search OBJECT ${CMAKE_SOURCE_DIR}/src/platform/dll_search.cpp)

# WinHTTP, CNG, the certificate chain engine and Winsock are delay-loaded: a
# second start, which neither probes, downloads nor runs uv, never loads them.
find_program(KESTROVA_DLLTOOL NAMES x86_64-w64-mingw32-dlltool REQUIRED)
set(KESTROVA_DELAY_LIBS)
# dlltool runs beside its output: it names members and symbols after the path
# it is given, and no build path may reach the link.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/delayload)
foreach(dll winhttp bcrypt crypt32 ws2_32 user32)
  set(def ${CMAKE_SOURCE_DIR}/cmake/delayload/${dll}.def)
  set(lib ${CMAKE_BINARY_DIR}/delayload/lib${dll}_delay.a)
  add_custom_command(OUTPUT ${lib}
    COMMAND ${KESTROVA_DLLTOOL} --input-def ${def} --dllname ${dll}.dll --output-delaylib lib${dll}_delay.a
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/delayload
    DEPENDS ${def})
  list(APPEND KESTROVA_DELAY_LIBS ${lib})
endforeach()
add_custom_target(kestrova_delay_libs DEPENDS ${KESTROVA_DELAY_LIBS})
# user32 only for launchers with the windowed failure notice.
list(POP_BACK KESTROVA_DELAY_LIBS KESTROVA_USER32_DELAY_LIB)

kestrova_add_floors(kestrova EXCLUDE "/(main|main_with_notice|catalogue_hosts|update_variant|stack_guard|dll_search)\\.cpp$")
add_dependencies(kestrova_platform kestrova_delay_libs)
target_link_libraries(kestrova_platform PUBLIC ${KESTROVA_DELAY_LIBS} delayimp advapi32)
target_link_libraries(kestrova_storage PUBLIC z)
# The network floor decides and describes once a start (settings, the config
# file, proxies, mirrors); none of it is hot, so it is built for size: at -O3
# it alone took the exe past the megabyte it stays under.
target_compile_options(kestrova_network PRIVATE $<$<CONFIG:Release>:-Os>)
# What the launchers, tests and fixtures link: every floor, and all of src/ to
# include from (a floor's own sources see only their floor and those below).
add_library(kestrova_core INTERFACE)
target_include_directories(kestrova_core INTERFACE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(kestrova_core INTERFACE kestrova_bootstrap)

# kestrova_add_launcher(<name> GITHUB h PROXY1 h PROXY2 h MIRROR h PYPI h PROBE_PORT n
#                       SHA256 hex | SHA256_HEADER file
#                       APP_ID id APP_NAME name APP_MODULE module [PRODUCT_VERSION text]
#                       [OUTPUT_NAME file] [EXTRA_UV_ROOTS list | EXTRA_UV_ROOTS_HEADER file]
#                       [MIRROR_UV_BASES list MIRROR_INDEX url MIRROR_PYTHON url
#                        [MIRROR_LABEL text] [MIRROR_FALLBACK bool]]
#                       [UPDATE_URLS list UPDATE_KEYS pem files])
# Defines <name>_catalogue (an object library) and <name> (the executable, named
# OUTPUT_NAME, else <name>).
# SHA256_HEADER names a header, generated at build time, that defines
# KESTROVA_UV_SHA256 (for archives that exist only after the build).
# PRODUCT_VERSION is the application's (default: the launcher's own).
# EXTRA_UV_ROOTS lists SHA-256 fingerprints of roots taken as carried by uv
# beside its own; EXTRA_UV_ROOTS_HEADER names a header, generated at build
# time, that defines KESTROVA_EXTRA_UV_ROOTS as such a list in a string.
# MIRROR_*: a company's own set, tried first (cmake/company_mirror.cmake).
# UPDATE_*: the signed feed and the keys it is checked with
# (cmake/update_feed.cmake); without both the exe holds no update code.
function(kestrova_add_launcher name)
  cmake_parse_arguments(PARSE_ARGV 1 K "" "GITHUB;PROXY1;PROXY2;MIRROR;PYPI;SHA256;SHA256_HEADER;PROBE_PORT;APP_ID;APP_NAME;APP_MODULE;PRODUCT_VERSION;OUTPUT_NAME;EXTRA_UV_ROOTS_HEADER;MIRROR_INDEX;MIRROR_PYTHON;MIRROR_LABEL;MIRROR_FALLBACK" "EXTRA_UV_ROOTS;MIRROR_UV_BASES;UPDATE_URLS;UPDATE_KEYS")
  kestrova_app_identity_source(${name} "${K_APP_ID}" "${K_APP_NAME}" "${K_APP_MODULE}" identity_source)
  add_library(${name}_catalogue OBJECT ${CMAKE_SOURCE_DIR}/src/network/catalogue_hosts.cpp
              ${CMAKE_SOURCE_DIR}/src/bootstrap/update_variant.cpp ${identity_source})
  target_link_libraries(${name}_catalogue PUBLIC kestrova_core)
  target_compile_definitions(${name}_catalogue PRIVATE
    KESTROVA_GITHUB_HOST="${K_GITHUB}"
    KESTROVA_GH_PROXY1_HOST="${K_PROXY1}"
    KESTROVA_GH_PROXY2_HOST="${K_PROXY2}"
    KESTROVA_PYPI_MIRROR_HOST="${K_MIRROR}"
    KESTROVA_PYPI_HOST="${K_PYPI}"
    KESTROVA_PROBE_PORT="${K_PROBE_PORT}")
  kestrova_company_mirror_definitions(company "${K_MIRROR_UV_BASES}" "${K_MIRROR_INDEX}" "${K_MIRROR_PYTHON}"
                                      "${K_MIRROR_LABEL}" "${K_MIRROR_FALLBACK}")
  if(company)
    target_compile_definitions(${name}_catalogue PRIVATE ${company})
  endif()
  if(NOT DEFINED K_PRODUCT_VERSION)
    set(update_version "${KESTROVA_FILE_VERSION}")
  else()
    set(update_version "${K_PRODUCT_VERSION}")
  endif()
  kestrova_update_definitions(updates "${K_UPDATE_URLS}" "${K_UPDATE_KEYS}" "${update_version}"
                              ${CMAKE_BINARY_DIR}/update-keys/${name})
  if(updates)
    target_compile_definitions(${name}_catalogue PRIVATE ${updates})
  endif()
  if(K_SHA256_HEADER)
    target_sources(${name}_catalogue PRIVATE ${K_SHA256_HEADER})
    target_compile_options(${name}_catalogue PRIVATE -include ${K_SHA256_HEADER})
  else()
    target_compile_definitions(${name}_catalogue PRIVATE KESTROVA_UV_SHA256="${K_SHA256}")
  endif()
  if(K_EXTRA_UV_ROOTS_HEADER)
    target_sources(${name}_catalogue PRIVATE ${K_EXTRA_UV_ROOTS_HEADER})
    target_compile_options(${name}_catalogue PRIVATE "SHELL:-include ${K_EXTRA_UV_ROOTS_HEADER}")
  elseif(K_EXTRA_UV_ROOTS)
    list(JOIN K_EXTRA_UV_ROOTS "," extra_roots)
    target_compile_definitions(${name}_catalogue PRIVATE KESTROVA_EXTRA_UV_ROOTS="${extra_roots}")
  endif()

  if(NOT DEFINED K_PRODUCT_VERSION)
    set(K_PRODUCT_VERSION "${KESTROVA_FILE_VERSION}")
  endif()
  # This variant's, for the version resource and the manifest.
  kestrova_require_version(KESTROVA_FILE_VERSION_NUMBERS KESTROVA_FILE_VERSION "${KESTROVA_FILE_VERSION}")
  kestrova_require_version(KESTROVA_PRODUCT_VERSION_NUMBERS "The product version" "${K_PRODUCT_VERSION}")
  set(KESTROVA_PRODUCT_VERSION "${K_PRODUCT_VERSION}")
  set(KESTROVA_APP_NAME "${K_APP_NAME}")
  # Checked, and any problem said, once by kestrova_application().
  kestrova_manifest_identity(KESTROVA_MANIFEST_IDENTITY unused "${KESTROVA_COMPANY_NAME}" "${K_APP_ID}"
                             "${KESTROVA_MANIFEST_COMPANY}")
  set(res_dir ${CMAKE_BINARY_DIR}/res/${name})
  configure_file(${CMAKE_SOURCE_DIR}/res/Quorrel.manifest ${res_dir}/Quorrel.manifest @ONLY)
  configure_file(${CMAKE_SOURCE_DIR}/res/Quorrel.rc.in ${res_dir}/Quorrel.rc @ONLY)
  add_executable(${name} ${CMAKE_SOURCE_DIR}/src/bootstrap/main.cpp ${res_dir}/Quorrel.rc)
  # The resource compiler's scan sees #include only, not the files the
  # resources name: a new icon or manifest alone would leave the old one in.
  set_source_files_properties(${res_dir}/Quorrel.rc PROPERTIES
                              OBJECT_DEPENDS "${KESTROVA_ICON};${res_dir}/Quorrel.manifest")
  if(NOT K_OUTPUT_NAME)
    set(K_OUTPUT_NAME ${name})
  endif()
  set_target_properties(${name} PROPERTIES OUTPUT_NAME "${K_OUTPUT_NAME}")
  # Symbols stripped from release builds: half the size, nothing a user needs.
  target_link_options(${name} PRIVATE -municode $<$<CONFIG:Release>:-s>)
  # The catalogue's objects go in whole: the floors below call into them.
  target_link_libraries(${name} PRIVATE kestrova_dll_search ${name}_catalogue)
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/failure_notice.cmake)
