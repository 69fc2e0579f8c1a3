# The real uv 0.11.28 from its win_amd64 wheel (scripts/commands/install-deps.sh
# fetches it, pinned by hash) in the release archive's layout, and a launcher
# on the loopback hosts that pins that archive's digest. The suite runs them
# under Wine 10 (scripts/testing/wine10.sh).
include(${CMAKE_SOURCE_DIR}/cmake/test_cache.cmake)
set(KESTROVA_UV_WHEEL "${KESTROVA_TEST_CACHE}/wheels/uv-0.11.28-py3-none-win_amd64.whl"
    CACHE FILEPATH "uv's win_amd64 wheel, fetched by scripts/commands/install-deps.sh")
if(EXISTS "${KESTROVA_UV_WHEEL}")
  set(REAL_UV_ARCHIVE ${CMAKE_CURRENT_BINARY_DIR}/e2e/uv-real.zip)
  set(REAL_UV_DIGEST_HEADER ${CMAKE_CURRENT_BINARY_DIR}/e2e/uv_real_digest.h)
  add_custom_command(
    OUTPUT ${REAL_UV_ARCHIVE} ${REAL_UV_DIGEST_HEADER}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/e2e
    COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/e2e/make_e2e_archive.py ${KESTROVA_UV_WHEEL}
            ${REAL_UV_ARCHIVE} ${REAL_UV_DIGEST_HEADER}
    DEPENDS ${KESTROVA_UV_WHEEL} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/make_e2e_archive.py
            ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/uv_archive.py
    COMMENT "uv 0.11.28's release archive from its wheel")
  add_custom_target(real_uv_archive ALL DEPENDS ${REAL_UV_ARCHIVE})
  kestrova_add_launcher(QuorrelRealUv ${E2E_HOSTS} SHA256_HEADER ${REAL_UV_DIGEST_HEADER} ${KESTROVA_TEST_APP})
  add_dependencies(QuorrelRealUv_catalogue real_uv_archive python_standin pythonw_standin)
  # The same launcher believing the test CA is among uv's roots (the header
  # uv_trust.cmake makes): it leaves UV_SYSTEM_CERTS unset, and uv refuses.
  kestrova_add_launcher(QuorrelRealUvKnownRoot ${E2E_HOSTS} SHA256_HEADER ${REAL_UV_DIGEST_HEADER} ${KESTROVA_TEST_APP}
                        EXTRA_UV_ROOTS_HEADER ${CMAKE_CURRENT_BINARY_DIR}/e2e/test_root.h)
  add_dependencies(QuorrelRealUvKnownRoot_catalogue real_uv_archive python_standin pythonw_standin)
else()
  message(WARNING "no ${KESTROVA_UV_WHEEL}: run scripts/commands/install-deps.sh; e2e.test_real_uv will fail")
endif()
kestrova_add_e2e(test_real_uv.py LOCKS drive_R loopback_servers TIMEOUT 1800)
