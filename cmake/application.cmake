# The application a build ships, checked once at configure time: its
# identity given whole, its folder and module, its version, its lock, the
# files that ship, the icon, and the build folder's own output folder.
include(${CMAKE_CURRENT_LIST_DIR}/app_identity.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/app_version.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/icon.cmake)
find_program(KESTROVA_PYTHON NAMES python3 REQUIRED)

# _kestrova_app_folder(<out> <command> <args>...): what scripts/configure/app_folder.py
# says of the application folder.
function(_kestrova_app_folder out)
  execute_process(COMMAND ${KESTROVA_PYTHON} ${CMAKE_SOURCE_DIR}/scripts/configure/app_folder.py ${ARGN}
                  OUTPUT_VARIABLE said OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(${out} "${said}" PARENT_SCOPE)
endfunction()

# kestrova_check_lock(<folder> <required>): a requirements.lock that users'
# machines can sync with its hashes from either edition, or a stop that
# names its file, line and reason; one hint when the folder has another lock.
function(kestrova_check_lock folder required)
  # An edited lock is checked again before the next build.
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${folder}/requirements.lock)
  set(args "${folder}")
  if(required)
    list(APPEND args --require)
  endif()
  execute_process(COMMAND ${KESTROVA_PYTHON} ${CMAKE_SOURCE_DIR}/scripts/configure/check_lock.py ${args}
                  RESULT_VARIABLE status OUTPUT_VARIABLE hint ERROR_VARIABLE problem
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${problem}")
  elseif(NOT hint STREQUAL "")
    message(NOTICE "Hint: ${hint}")
  endif()
endfunction()

# kestrova_keep_identity(<identity>): a build folder serves one application;
# its outputs would otherwise sit beside another's.
function(kestrova_keep_identity identity)
  if(DEFINED CACHE{KESTROVA_BUILT_IDENTITY} AND NOT KESTROVA_BUILT_IDENTITY STREQUAL identity)
    message(FATAL_ERROR "The build folder ${CMAKE_BINARY_DIR} builds ${KESTROVA_BUILT_IDENTITY}; "
                        "it cannot also build ${identity}. Give this application a build folder of its own "
                        "(-B <folder>), or configure this one with its own values again.")
  endif()
  set(KESTROVA_BUILT_IDENTITY "${identity}" CACHE INTERNAL "The application this build folder builds")
endfunction()

# kestrova_application(): checks the application of this build and sets
# KESTROVA_APP_SOURCE_DIR, KESTROVA_APP_VERSION (text) and
# KESTROVA_APP_VERSION_NUMBERS, KESTROVA_FILE_VERSION_NUMBERS and
# KESTROVA_DIST_DIR, then prints one summary.
macro(kestrova_application)
  kestrova_require_app_identity("${KESTROVA_APP_ID}" "${KESTROVA_APP_NAME}" "${KESTROVA_APP_MODULE}")
  kestrova_require_whole_identity("${KESTROVA_APP_ID}" "${KESTROVA_APP_NAME}" "${KESTROVA_APP_MODULE}"
                                  "${KESTROVA_APP_SOURCE}")
  kestrova_app_source_dir(KESTROVA_APP_SOURCE_DIR "${KESTROVA_APP_SOURCE}" "${KESTROVA_APP_ID}"
                          "${KESTROVA_APP_MODULE}" ${KESTROVA_APP_MODULE_CHECK})
  # scripts/try-app.sh reads it from the cache.
  set(KESTROVA_APP_SOURCE_DIR "${KESTROVA_APP_SOURCE_DIR}" CACHE INTERNAL "The application folder this build ships")
  # A changed version or icon reaches the next build without a manual
  # configure; the folder itself for a VERSION file added or removed.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${KESTROVA_APP_SOURCE_DIR}"
               "${KESTROVA_APP_SOURCE_DIR}/VERSION" "${KESTROVA_APP_SOURCE_DIR}/pyproject.toml" "${KESTROVA_ICON}")
  kestrova_require_version(KESTROVA_FILE_VERSION_NUMBERS KESTROVA_FILE_VERSION "${KESTROVA_FILE_VERSION}")

  _kestrova_app_folder(_version version "${KESTROVA_APP_SOURCE_DIR}")
  if(_version STREQUAL "")
    set(KESTROVA_APP_VERSION "${PROJECT_VERSION}")
    set(_version_from "the launcher's: no VERSION file, no static version in pyproject.toml")
  else()
    set(KESTROVA_APP_VERSION "${_version}")
    if(EXISTS "${KESTROVA_APP_SOURCE_DIR}/VERSION")
      set(_version_from "VERSION")
    else()
      set(_version_from "pyproject.toml")
    endif()
  endif()
  kestrova_require_version(KESTROVA_APP_VERSION_NUMBERS
                           "The application's version (${_version_from})" "${KESTROVA_APP_VERSION}")
  kestrova_check_lock("${KESTROVA_APP_SOURCE_DIR}" "${KESTROVA_REQUIRE_LOCK}")
  kestrova_check_icon("${KESTROVA_ICON}")
  string(REGEX MATCH "[\"\\\\${KESTROVA_CONTROL_CHARS}]" _bad "${KESTROVA_COMPANY_NAME}")
  if(NOT _bad STREQUAL "")
    message(FATAL_ERROR "KESTROVA_COMPANY_NAME holds '\"', '\\' or a control character, which the version resource cannot carry")
  endif()
  kestrova_manifest_identity(_manifest _manifest_problem "${KESTROVA_COMPANY_NAME}" "${KESTROVA_APP_ID}"
                             "${KESTROVA_MANIFEST_COMPANY}")
  if(_manifest STREQUAL "")
    message(FATAL_ERROR "${_manifest_problem}")
  endif()

  # The release preset's folder keeps dist/ at the top of the tree; any
  # other build folder writes into its own.
  if(CMAKE_BINARY_DIR STREQUAL "${CMAKE_SOURCE_DIR}/build/release")
    set(KESTROVA_DIST_DIR ${CMAKE_SOURCE_DIR}/dist)
  else()
    set(KESTROVA_DIST_DIR ${CMAKE_BINARY_DIR}/dist)
  endif()
  kestrova_keep_identity("${KESTROVA_APP_ID} (\"${KESTROVA_APP_NAME}\", python -m ${KESTROVA_APP_MODULE})")

  _kestrova_app_folder(_files files "${KESTROVA_APP_SOURCE_DIR}" ${KESTROVA_APP_EXCLUDE})
  string(REGEX REPLACE "\n.*" "" _shipped "${_files}")
  string(REGEX REPLACE "^[^\n]*\n" "" _left_out "${_files}")
  # Another team's build names its own maker; the sample's values left in
  # place would ship under Kestrova's name and Quorrel's face.
  set(_own "")
  if(NOT KESTROVA_APP_SOURCE STREQUAL "")
    string(APPEND _own "   company name     ${KESTROVA_COMPANY_NAME}\n"
                       "   icon             ${KESTROVA_ICON}\n"
                       "   manifest name    ${_manifest}\n")
  endif()
  if(KESTROVA_WINDOWED_FAILURE_NOTICE)
    set(_notice "on")
  else()
    set(_notice "off")
  endif()
  message(STATUS "Application of this build:\n"
                 "   identifier       ${KESTROVA_APP_ID}\n"
                 "   display name     ${KESTROVA_APP_NAME}\n"
                 "   module           ${KESTROVA_APP_MODULE}\n"
                 "   source folder    ${KESTROVA_APP_SOURCE_DIR}\n"
                 "   product version  ${KESTROVA_APP_VERSION} (${_version_from})\n"
                 "${_own}"
                 "   failure notice   ${_notice}\n"
                 "   output folder    ${KESTROVA_DIST_DIR}\n"
                 "   shipped          ${_shipped}\n"
                 "   left out         ${_left_out}")
  if(NOT KESTROVA_APP_SOURCE STREQUAL "")
    if(KESTROVA_COMPANY_NAME STREQUAL "Kestrova")
      message(WARNING "CompanyName is still the sample's, Kestrova: -DKESTROVA_COMPANY_NAME=<your company> sets it")
    endif()
    if(KESTROVA_ICON STREQUAL "${CMAKE_SOURCE_DIR}/res/quorrel.ico")
      message(WARNING "The icon is still the sample's, res/quorrel.ico: -DKESTROVA_ICON=<your .ico> sets it")
    endif()
  endif()
  if(NOT _manifest_problem STREQUAL "")
    message(WARNING "${_manifest_problem}")
  endif()
endmacro()
