# Updates: the configure's rules for versions, feed URLs and keys, case by case.
add_test(NAME updates.configure_rules
         COMMAND ${CMAKE_COMMAND} -DSCRATCH=${CMAKE_CURRENT_BINARY_DIR}/update-rules
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/update_rules.cmake)
