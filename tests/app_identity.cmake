# The application's identity is checked at configure time: the rules case by
# case (cmake -P), and a real configure of the project that refuses bad values.
add_test(NAME app_identity.rules
         COMMAND ${CMAKE_COMMAND} -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/app_identity_rules.cmake)
add_test(NAME app_identity.configure_refuses
         COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DSCRATCH=${CMAKE_CURRENT_BINARY_DIR}/configure-refuses
                 -DTOOLCHAIN=${CMAKE_TOOLCHAIN_FILE} -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/configure_refuses.cmake)
set_tests_properties(app_identity.configure_refuses PROPERTIES TIMEOUT 900)
add_test(NAME app_identity.version_and_icon_rules
         COMMAND ${CMAKE_COMMAND} -DSCRATCH=${CMAKE_CURRENT_BINARY_DIR}/version-and-icon-rules
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/version_and_icon_rules.cmake)
add_test(NAME app_identity.configure_summaries
         COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DSCRATCH=${CMAKE_CURRENT_BINARY_DIR}/configure-summaries
                 -DTOOLCHAIN=${CMAKE_TOOLCHAIN_FILE} -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/configure_summaries.cmake)
set_tests_properties(app_identity.configure_summaries PROPERTIES TIMEOUT 900)
