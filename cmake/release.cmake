# What is handed to users: the executable (signed when a certificate is
# given), reproducible, and the release archive with its checksums.
set(KESTROVA_SIGN_PKCS12 "" CACHE FILEPATH "PKCS#12 file with the Authenticode key and certificate (empty: unsigned)")
set(KESTROVA_SIGN_PASSWORD_FILE "" CACHE FILEPATH "File holding the PKCS#12 password")
set(KESTROVA_SIGN_TIMESTAMP_URL "" CACHE STRING "RFC 3161 time-stamp server (empty: no time stamp)")

kestrova_reproducible(Quorrel)
# The exe ships stripped; the map says what went into it (tests read it).
target_link_options(Quorrel PRIVATE LINKER:-Map=$<TARGET_FILE:Quorrel>.map)

set(KESTROVA_DIST_DIR ${CMAKE_SOURCE_DIR}/dist)
set(KESTROVA_DIST_EXE ${KESTROVA_DIST_DIR}/$<TARGET_FILE_NAME:Quorrel>)

# Signing: both files or neither; a half-given certificate is an error, not
# an unsigned release. The password stays in its file.
if(KESTROVA_SIGN_PKCS12 OR KESTROVA_SIGN_PASSWORD_FILE)
  if(NOT KESTROVA_SIGN_PKCS12 OR NOT KESTROVA_SIGN_PASSWORD_FILE)
    message(FATAL_ERROR "Signing needs both KESTROVA_SIGN_PKCS12 and KESTROVA_SIGN_PASSWORD_FILE.")
  endif()
  find_program(KESTROVA_OSSLSIGNCODE osslsigncode REQUIRED)
  add_custom_command(TARGET dist POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DTOOL=${KESTROVA_OSSLSIGNCODE} -DIN=$<TARGET_FILE:Quorrel> -DOUT=${KESTROVA_DIST_EXE}
            -DPKCS12=${KESTROVA_SIGN_PKCS12} -DPASSWORD_FILE=${KESTROVA_SIGN_PASSWORD_FILE}
            -DTIMESTAMP_URL=${KESTROVA_SIGN_TIMESTAMP_URL} -DDESCRIPTION=$<TARGET_FILE_BASE_NAME:Quorrel>
            -P ${CMAKE_SOURCE_DIR}/cmake/sign-exe.cmake
    COMMENT "Authenticode signature on the executable in dist/"
    VERBATIM)
endif()

# The archive's version is the version resource's, without a zero fourth number.
string(REGEX REPLACE "^([0-9]+\\.[0-9]+\\.[0-9]+)\\.0$" "\\1" KESTROVA_RELEASE_VERSION "${KESTROVA_FILE_VERSION}")
add_custom_target(release_archive
  COMMAND python3 ${CMAKE_SOURCE_DIR}/scripts/release-archive.py
          --exe ${KESTROVA_DIST_EXE} --app ${KESTROVA_APP_SOURCE_DIR} --app-id ${KESTROVA_APP_ID}
          --version ${KESTROVA_RELEASE_VERSION} --epoch-file ${KESTROVA_EPOCH_FILE} --out ${KESTROVA_DIST_DIR}
  DEPENDS dist kestrova_source_date_epoch
  COMMENT "Release archive and SHA256SUMS in dist/"
  VERBATIM)
