# A bundle folder shipped beside the executable, from which a first start
# takes uv, Python and the application's wheels without the network. Checked
# here, copied by the dist and release_archive targets.
set(KESTROVA_BUNDLE_DIR "" CACHE PATH "Folder shipped as bundle/ beside the executable (empty: no bundle)")

# kestrova_check_bundle(<app folder>): stops the configure with the reason
# when the bundle folder cannot serve a first start.
function(kestrova_check_bundle app_dir)
  if(KESTROVA_BUNDLE_DIR STREQUAL "")
    return()
  endif()
  execute_process(COMMAND ${KESTROVA_PYTHON} ${CMAKE_SOURCE_DIR}/scripts/bundle_check.py
                          "${KESTROVA_BUNDLE_DIR}" "${app_dir}" "${KESTROVA_UV_SHA256}"
                  RESULT_VARIABLE refused OUTPUT_VARIABLE reason OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT refused EQUAL 0)
    message(FATAL_ERROR "KESTROVA_BUNDLE_DIR cannot be shipped: ${reason}")
  endif()
  message(STATUS "Bundle shipped beside the executable: ${KESTROVA_BUNDLE_DIR}")
endfunction()
