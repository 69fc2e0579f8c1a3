# The bundle's configure check, its copy into the output folder and the
# release archive, and the fill script against loopback servers.
add_test(NAME bundle.tools COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/bundle_tools_test.py)
add_test(NAME bundle.configure
         COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DSCRATCH=${CMAKE_CURRENT_BINARY_DIR}/bundle-configure
                 -DTOOLCHAIN=${CMAKE_TOOLCHAIN_FILE} -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/bundle_configure.cmake)
set_tests_properties(bundle.configure PROPERTIES TIMEOUT 600)
