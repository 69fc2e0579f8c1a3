# A launcher built with updates from a loopback feed, its keys made here in
# the build tree by openssl (test keys: the private half signs test feeds).
set(UPDATE_TEST_KEYS ${CMAKE_CURRENT_BINARY_DIR}/update-keys)
file(MAKE_DIRECTORY ${UPDATE_TEST_KEYS})
find_program(KESTROVA_OPENSSL openssl REQUIRED)
foreach(key team other)
  if(NOT EXISTS ${UPDATE_TEST_KEYS}/${key}.pub)
    execute_process(COMMAND ${KESTROVA_OPENSSL} ecparam -name prime256v1 -genkey -noout -out ${UPDATE_TEST_KEYS}/${key}.key
                    COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND ${KESTROVA_OPENSSL} ec -in ${UPDATE_TEST_KEYS}/${key}.key -pubout -out ${UPDATE_TEST_KEYS}/${key}.pub
                    ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
kestrova_add_launcher(QuorrelUpdateE2E ${E2E_HOSTS} ${KESTROVA_TEST_APP} PRODUCT_VERSION "0.1.0"
  UPDATE_URLS "https://localhost:47448/missing/update.toml" "https://localhost:47448/feed/update.toml"
  UPDATE_KEYS ${UPDATE_TEST_KEYS}/team.pub)
add_dependencies(QuorrelUpdateE2E_catalogue e2e_uv_archive)
kestrova_add_e2e(test_updates.py LOCKS drive_G loopback_servers TIMEOUT 900)
