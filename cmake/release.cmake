# What is handed to users: the executable (signed when a certificate is
# given), reproducible, and the release archive with its checksums.
set(KESTROVA_SIGN_PKCS12 "" CACHE FILEPATH "PKCS#12 file with the Authenticode key and certificate (empty: unsigned)")
set(KESTROVA_SIGN_PASSWORD_FILE "" CACHE FILEPATH "File holding the PKCS#12 password")
set(KESTROVA_SIGN_TIMESTAMP_URL "" CACHE STRING "RFC 3161 time-stamp server (empty: no time stamp)")

kestrova_reproducible(Quorrel)
# The exe ships stripped; the map says what went into it (tests read it).
target_link_options(Quorrel PRIVATE LINKER:-Map=$<TARGET_FILE:Quorrel>.map)

# The output folder (KESTROVA_DIST_DIR, cmake/application.cmake) is this
# build's alone: emptied, then filled with the exe and the shipped files.
set(KESTROVA_DIST_EXE ${KESTROVA_DIST_DIR}/$<TARGET_FILE_NAME:Quorrel>)
set(KESTROVA_EXCLUDE_ARGS)
foreach(pattern IN LISTS KESTROVA_APP_EXCLUDE)
  list(APPEND KESTROVA_EXCLUDE_ARGS --exclude=${pattern})
endforeach()
# With a bundle, stage-dist checks it again first (cmake/bundle.cmake).
set(KESTROVA_STAGE_BUNDLE_ARGS)
set(KESTROVA_ARCHIVE_BUNDLE_ARGS)
if(NOT KESTROVA_BUNDLE_DIR STREQUAL "")
  set(KESTROVA_STAGE_BUNDLE_ARGS ${KESTROVA_BUNDLE_CHECK_ARGS})
  set(KESTROVA_ARCHIVE_BUNDLE_ARGS --bundle ${KESTROVA_DIST_DIR}/bundle)
endif()
add_custom_target(dist ALL
  COMMAND ${KESTROVA_PYTHON} ${CMAKE_SOURCE_DIR}/scripts/release/stage-dist.py --out ${KESTROVA_DIST_DIR}
          --exe $<TARGET_FILE:Quorrel> --app ${KESTROVA_APP_SOURCE_DIR} --app-id ${KESTROVA_APP_ID} ${KESTROVA_EXCLUDE_ARGS} ${KESTROVA_STAGE_BUNDLE_ARGS}
  DEPENDS Quorrel
  COMMENT "${KESTROVA_DIST_DIR}: ${KESTROVA_APP_NAME}.exe beside apps/${KESTROVA_APP_ID}"
  VERBATIM)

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
            -DSIGNING_TIME_FILE=${KESTROVA_EPOCH_FILE} -P ${CMAKE_SOURCE_DIR}/cmake/sign-exe.cmake
    COMMENT "Authenticode signature on the executable in ${KESTROVA_DIST_DIR}"
    VERBATIM)
endif()

# The archive is named with the application's version and holds what the
# output folder holds. The per-user setup (NSIS: scripts/release/make-setup.py over
# res/setup.nsi) goes beside it: the `installer` target writes the archive,
# the setup and SHA256SUMS over all three, and so does the release target
# with KESTROVA_INSTALLER.
option(KESTROVA_INSTALLER "The release target (release_archive) also builds the setup" OFF)
set(KESTROVA_SETUP ${KESTROVA_DIST_DIR}/${KESTROVA_APP_NAME}-${KESTROVA_APP_VERSION}-windows-x86_64-setup.exe)
kestrova_manifest_identity(KESTROVA_SETUP_IDENTITY unused "${KESTROVA_COMPANY_NAME}" "${KESTROVA_APP_ID}"
                           "${KESTROVA_MANIFEST_COMPANY}")
set(KESTROVA_SETUP_SIGN_ARGS)
if(KESTROVA_SIGN_PKCS12)
  list(APPEND KESTROVA_SETUP_SIGN_ARGS --sign-script ${CMAKE_SOURCE_DIR}/cmake/sign-exe.cmake
       --osslsigncode ${KESTROVA_OSSLSIGNCODE} --pkcs12 ${KESTROVA_SIGN_PKCS12}
       --password-file ${KESTROVA_SIGN_PASSWORD_FILE} --timestamp-url=${KESTROVA_SIGN_TIMESTAMP_URL}
       --epoch-file ${KESTROVA_EPOCH_FILE})
endif()
set(KESTROVA_SETUP_COMMAND
  COMMAND ${KESTROVA_PYTHON} ${CMAKE_SOURCE_DIR}/scripts/release/make-setup.py --stage ${KESTROVA_DIST_DIR}
          --exe-name $<TARGET_FILE_NAME:Quorrel> --app-id ${KESTROVA_APP_ID} --name ${KESTROVA_APP_NAME}
          --version ${KESTROVA_APP_VERSION} --company ${KESTROVA_COMPANY_NAME} --identity ${KESTROVA_SETUP_IDENTITY}
          --icon ${KESTROVA_ICON} --out ${KESTROVA_SETUP} ${KESTROVA_SETUP_SIGN_ARGS})
set(KESTROVA_ARCHIVE_COMMAND
  COMMAND ${KESTROVA_PYTHON} ${CMAKE_SOURCE_DIR}/scripts/release/release-archive.py
          --exe ${KESTROVA_DIST_EXE} --app ${KESTROVA_DIST_DIR}/apps/${KESTROVA_APP_ID} --app-id ${KESTROVA_APP_ID}
          --version ${KESTROVA_APP_VERSION} --epoch-file ${KESTROVA_EPOCH_FILE} --out ${KESTROVA_DIST_DIR}
          ${KESTROVA_EXCLUDE_ARGS} ${KESTROVA_ARCHIVE_BUNDLE_ARGS})
add_custom_target(installer
  ${KESTROVA_SETUP_COMMAND}
  ${KESTROVA_ARCHIVE_COMMAND} --also ${KESTROVA_SETUP}
  DEPENDS dist kestrova_source_date_epoch
  COMMENT "Setup, release archive and SHA256SUMS in ${KESTROVA_DIST_DIR}"
  VERBATIM)
if(KESTROVA_INSTALLER)
  add_custom_target(release_archive
    ${KESTROVA_SETUP_COMMAND}
    ${KESTROVA_ARCHIVE_COMMAND} --also ${KESTROVA_SETUP}
    DEPENDS dist kestrova_source_date_epoch
    COMMENT "Setup, release archive and SHA256SUMS in ${KESTROVA_DIST_DIR}"
    VERBATIM)
else()
  add_custom_target(release_archive
    ${KESTROVA_ARCHIVE_COMMAND}
    DEPENDS dist kestrova_source_date_epoch
    COMMENT "Release archive and SHA256SUMS in ${KESTROVA_DIST_DIR}"
    VERBATIM)
endif()

# update_feed: dist/update/ holds the application folder as it ships, the
# feed naming it and the feed's signature, ready to upload beside each other
# at the URLs the launcher checks. The private key stays where it is.
if(NOT KESTROVA_UPDATE_SIGNING_KEY STREQUAL "")
  find_program(KESTROVA_OPENSSL openssl REQUIRED)
  add_custom_target(update_feed
    COMMAND ${KESTROVA_PYTHON} ${CMAKE_SOURCE_DIR}/scripts/release/make-update-feed.py --app ${KESTROVA_APP_SOURCE_DIR}
            --app-id ${KESTROVA_APP_ID} --version ${KESTROVA_APP_VERSION} --key ${KESTROVA_UPDATE_SIGNING_KEY}
            --out ${KESTROVA_DIST_DIR}/update --openssl ${KESTROVA_OPENSSL} ${KESTROVA_EXCLUDE_ARGS}
    COMMENT "${KESTROVA_DIST_DIR}/update: the signed feed of ${KESTROVA_APP_NAME} ${KESTROVA_APP_VERSION}"
    VERBATIM)
endif()
