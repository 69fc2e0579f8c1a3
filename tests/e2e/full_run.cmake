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

kestrova_add_launcher(QuorrelE2E
  GITHUB "${KESTROVA_TEST_GITHUB_HOST}"
  PROXY1 "${KESTROVA_TEST_PROXY1_HOST}"
  PROXY2 "${KESTROVA_TEST_PROXY2_HOST}"
  MIRROR "${KESTROVA_TEST_PYPI_MIRROR_HOST}"
  PYPI "${KESTROVA_TEST_PYPI_HOST}"
  SHA256_HEADER "${E2E_DIGEST_HEADER}"
  PROBE_PORT "${KESTROVA_TEST_PROBE_PORT}"
  ${KESTROVA_TEST_APP})
add_custom_target(e2e_uv_archive ALL DEPENDS ${E2E_ARCHIVE})
