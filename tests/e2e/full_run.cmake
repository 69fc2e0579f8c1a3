# The launcher the whole-run suites drive: loopback hosts, and a digest that
# accepts an archive holding the uv stand-in, built after the stand-in.
set(E2E_ARCHIVE ${CMAKE_CURRENT_BINARY_DIR}/e2e/uv-e2e.zip)
set(E2E_DIGEST_HEADER ${CMAKE_CURRENT_BINARY_DIR}/e2e/uv_e2e_digest.h)
add_custom_command(
  OUTPUT ${E2E_ARCHIVE} ${E2E_DIGEST_HEADER}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/e2e
  COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/e2e/make_e2e_archive.py $<TARGET_FILE:uv_standin>
          ${E2E_ARCHIVE} ${E2E_DIGEST_HEADER}
  DEPENDS uv_standin ${CMAKE_CURRENT_SOURCE_DIR}/e2e/make_e2e_archive.py ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/uv_archive.py
  COMMENT "uv stand-in release archive for the end-to-end launcher")

set(E2E_HOSTS
  GITHUB "${KESTROVA_TEST_GITHUB_HOST}"
  PROXY1 "${KESTROVA_TEST_PROXY1_HOST}"
  PROXY2 "${KESTROVA_TEST_PROXY2_HOST}"
  MIRROR "${KESTROVA_TEST_PYPI_MIRROR_HOST}"
  PYPI "${KESTROVA_TEST_PYPI_HOST}"
  SHA256_HEADER "${E2E_DIGEST_HEADER}"
  PROBE_PORT "${KESTROVA_TEST_PROBE_PORT}")
kestrova_add_launcher(QuorrelE2E ${E2E_HOSTS} ${KESTROVA_TEST_APP})
# The same launcher built for another application (sample/apps/inkwell); its
# display name holds a space and Chinese, as a real one may.
kestrova_add_launcher(InkwellE2E ${E2E_HOSTS} APP_ID inkwell APP_NAME "Inkwell 墨水" APP_MODULE inkwell_app)
add_custom_target(e2e_uv_archive ALL DEPENDS ${E2E_ARCHIVE})
# The archive rule runs once, before either catalogue, never twice at once.
add_dependencies(QuorrelE2E_catalogue e2e_uv_archive)
add_dependencies(InkwellE2E_catalogue e2e_uv_archive)
# The loopback twin of a build's application, for scripts/try-app.sh, which
# sets these from that build folder; built only when asked for.
set(KESTROVA_TRY_APP_ID "${KESTROVA_APP_ID}" CACHE STRING "Identifier of the application scripts/try-app.sh tries")
set(KESTROVA_TRY_APP_NAME "${KESTROVA_APP_NAME}" CACHE STRING "Display name of the application scripts/try-app.sh tries")
set(KESTROVA_TRY_APP_MODULE "${KESTROVA_APP_MODULE}" CACHE STRING "Module of the application scripts/try-app.sh tries")
kestrova_add_launcher(TryAppE2E ${E2E_HOSTS}
  APP_ID "${KESTROVA_TRY_APP_ID}" APP_NAME "${KESTROVA_TRY_APP_NAME}" APP_MODULE "${KESTROVA_TRY_APP_MODULE}")
option(KESTROVA_TRY_APP_FAILURE_NOTICE "The twin scripts/try-app.sh tries has the windowed failure notice"
       ${KESTROVA_WINDOWED_FAILURE_NOTICE})
if(KESTROVA_TRY_APP_FAILURE_NOTICE)
  kestrova_windowed_failure_notice(TryAppE2E)
endif()
set_target_properties(TryAppE2E TryAppE2E_catalogue PROPERTIES EXCLUDE_FROM_ALL TRUE)
add_dependencies(TryAppE2E_catalogue e2e_uv_archive)
