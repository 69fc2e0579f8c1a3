# Application updates from a signed feed: off unless a build names both the
# feed's URLs and the team's public keys. Functions only, so tests can include
# this file with `cmake -P`.
include(${CMAKE_CURRENT_LIST_DIR}/url_rules.cmake)

# kestrova_python_version_problem(<problem> <what> <text>): why the text is
# not a version Python's packaging orders ("" when it is one).
function(kestrova_python_version_problem problem what text)
  string(TOLOWER "${text}" v)
  # Piece by piece, each taken greedily as packaging's pattern takes it
  # (CMake's expressions hold too few groups for the whole pattern).
  set(ok FALSE)
  if(v MATCHES "^v?([0-9]+!)?[0-9]+(\\.[0-9]+)*")
    set(ok TRUE)
    foreach(piece
        "^v?([0-9]+!)?[0-9]+(\\.[0-9]+)*"
        "^[._-]?(alpha|a|beta|b|preview|pre|c|rc)[._-]?[0-9]*"
        "^(-[0-9]+|[._-]?(post|rev|r)[._-]?[0-9]*)"
        "^[._-]?dev[._-]?[0-9]*"
        "^\\+[a-z0-9]+([._-][a-z0-9]+)*")
      string(REGEX REPLACE "${piece}" "" v "${v}")
    endforeach()
  endif()
  if(ok AND v STREQUAL "")
    set(${problem} "" PARENT_SCOPE)
  else()
    set(${problem} "${what} \"${text}\" is not a Python version (PEP 440, e.g. 1.2.3, 1.2.3rc1, 1.2.3.post1): updates compare versions and cannot order it" PARENT_SCOPE)
  endif()
endfunction()

# kestrova_update_url_problems(<out> <urls>): one line per URL the feed may
# not use: https only, a host, no user info (a credential compiled into the
# exe is one every copy gives away).
function(kestrova_update_url_problems out urls)
  set(problems)
  foreach(url IN LISTS urls)
    kestrova_url_fault(fault "${url}" "https")
    if(fault STREQUAL "shape")
      list(APPEND problems "KESTROVA_UPDATE_URLS \"${url}\" is not an https:// URL (letters, digits and ._~:/?#@!&*+,=%[]- only)")
    elseif(fault STREQUAL "user info")
      list(APPEND problems "KESTROVA_UPDATE_URLS \"${url}\" carries user info (name or password before '@'): every copy of the exe would give it away")
    endif()
  endforeach()
  set(${out} "${problems}" PARENT_SCOPE)
endfunction()

# kestrova_update_key_blob(<out> <problem> <pem file> <scratch dir>): the
# public key as the hex of a BCRYPT_ECCPUBLIC_BLOB for ECDSA P-256.
function(kestrova_update_key_blob out problem pem scratch)
  set(${out} "" PARENT_SCOPE)
  find_program(KESTROVA_OPENSSL openssl)
  if(NOT KESTROVA_OPENSSL)
    set(${problem} "openssl is needed to read the update keys (Debian: apt-get install openssl)" PARENT_SCOPE)
    return()
  endif()
  get_filename_component(name "${pem}" NAME_WE)
  set(der "${scratch}/${name}.der")
  execute_process(COMMAND ${KESTROVA_OPENSSL} ec -pubin -in "${pem}" -outform DER -conv_form uncompressed -out "${der}"
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  if(NOT rc EQUAL 0)
    set(${problem} "KESTROVA_UPDATE_KEYS \"${pem}\" is not a PEM public key (the private half never goes into a build)" PARENT_SCOPE)
    return()
  endif()
  file(READ "${der}" hex HEX)
  file(REMOVE "${der}")
  # SubjectPublicKeyInfo of id-ecPublicKey on prime256v1, uncompressed point.
  set(prefix "3059301306072a8648ce3d020106082a8648ce3d03010703420004")
  string(LENGTH "${hex}" length)
  string(SUBSTRING "${hex}" 0 54 head)
  if(NOT length EQUAL 182 OR NOT head STREQUAL prefix)
    set(${problem} "KESTROVA_UPDATE_KEYS \"${pem}\" is not an ECDSA P-256 public key" PARENT_SCOPE)
    return()
  endif()
  string(SUBSTRING "${hex}" 54 128 point)
  # "ECS1" and the 32-byte length, little-endian, then X and Y.
  set(${out} "4543533120000000${point}" PARENT_SCOPE)
  set(${problem} "" PARENT_SCOPE)
endfunction()

# kestrova_update_definitions(<out> <urls> <keys> <version> <scratch dir>):
# the compile definitions of a launcher that checks for updates, empty when
# neither list is given; stops the configure on half a setting or a fault.
function(kestrova_update_definitions out urls keys version scratch)
  set(${out} "" PARENT_SCOPE)
  if(NOT urls AND NOT keys)
    return()
  endif()
  if(NOT urls OR NOT keys)
    message(FATAL_ERROR "Updates need both KESTROVA_UPDATE_URLS and KESTROVA_UPDATE_KEYS; only one is given.")
  endif()
  kestrova_update_url_problems(problems "${urls}")
  kestrova_python_version_problem(version_problem "The application's version" "${version}")
  if(version_problem)
    list(APPEND problems "${version_problem}")
  endif()
  file(MAKE_DIRECTORY "${scratch}")
  set(blobs)
  foreach(pem IN LISTS keys)
    kestrova_update_key_blob(blob key_problem "${pem}" "${scratch}")
    if(key_problem)
      list(APPEND problems "${key_problem}")
    else()
      list(APPEND blobs "${blob}")
    endif()
  endforeach()
  if(problems)
    list(JOIN problems "\n  " text)
    message(FATAL_ERROR "Updates cannot be built:\n  ${text}")
  endif()
  list(JOIN urls " " urls_text)
  list(JOIN blobs " " blobs_text)
  set(${out} "KESTROVA_UPDATE_URLS=\"${urls_text}\"" "KESTROVA_UPDATE_KEYS=\"${blobs_text}\"" PARENT_SCOPE)
endfunction()
