# Same commit, same bytes: no build path and no clock reading in any output.
# The section layout follows the link order, fixed by the sorted globs.
# The last matching map wins, so the build tree (inside the source tree for
# the presets) comes after the source tree.
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=build)

# Time stamps come from SOURCE_DATE_EPOCH, else from the commit's time; the
# file is refreshed on every build and rewritten only when the value changes.
set(KESTROVA_EPOCH_FILE ${CMAKE_BINARY_DIR}/source-date-epoch)
set(KESTROVA_EPOCH_COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DOUTPUT=${KESTROVA_EPOCH_FILE}
    -P ${CMAKE_SOURCE_DIR}/cmake/source-date-epoch.cmake)
execute_process(COMMAND ${KESTROVA_EPOCH_COMMAND} COMMAND_ERROR_IS_FATAL ANY)
add_custom_target(kestrova_source_date_epoch BYPRODUCTS ${KESTROVA_EPOCH_FILE} COMMAND ${KESTROVA_EPOCH_COMMAND})

# kestrova_reproducible(<target>): links <target> with the PE header's time
# stamp set to the epoch (ld reads SOURCE_DATE_EPOCH), relinking when it moves.
function(kestrova_reproducible target)
  add_dependencies(${target} kestrova_source_date_epoch)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${KESTROVA_EPOCH_FILE})
  set_property(TARGET ${target} PROPERTY CXX_LINKER_LAUNCHER
    sh ${CMAKE_SOURCE_DIR}/scripts/release/link-at-epoch.sh ${KESTROVA_EPOCH_FILE})
endfunction()
