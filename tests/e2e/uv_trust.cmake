# A launcher whose table of the roots uv carries also holds the test CA, made
# here for it (the sandbox keeps certificates already made).
set(E2E_TEST_ROOT_HEADER ${CMAKE_CURRENT_BINARY_DIR}/e2e/test_root.h)
add_custom_command(
  OUTPUT ${E2E_TEST_ROOT_HEADER}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/e2e
  COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/e2e/make_test_root_header.py ${CMAKE_BINARY_DIR}/tls ${E2E_TEST_ROOT_HEADER}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/e2e/make_test_root_header.py ${CMAKE_SOURCE_DIR}/scripts/testing/make-test-certs.sh
  COMMENT "the test CA as a root uv carries")
kestrova_add_launcher(QuorrelE2EKnownRoot ${E2E_HOSTS} ${KESTROVA_TEST_APP} EXTRA_UV_ROOTS_HEADER ${E2E_TEST_ROOT_HEADER})
add_dependencies(QuorrelE2EKnownRoot_catalogue e2e_uv_archive)
kestrova_add_e2e(test_uv_trust.py LOCKS drive_K loopback_servers TIMEOUT 600)
