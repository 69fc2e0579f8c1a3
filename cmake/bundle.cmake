# A bundle folder shipped beside the executable, from which a first start
# takes uv, Python and the application's wheels without the network. Checked
# here and again by the dist target before it stages anything (a file added
# there after the configure is no configure input); copied by dist, and the
# release archive takes dist's copy.
set(KESTROVA_BUNDLE_DIR "" CACHE PATH "Folder shipped as bundle/ beside the executable (empty: no bundle)")

# What the check needs besides the application folder, at configure and at
# build time alike.
set(KESTROVA_BUNDLE_CHECK_ARGS --uv-sha256 ${KESTROVA_UV_SHA256} --python-archive ${KESTROVA_PYTHON_ARCHIVE}
                               --python-sha256 ${KESTROVA_PYTHON_ARCHIVE_SHA256})
if(NOT KESTROVA_BUNDLE_DIR STREQUAL "")
  list(APPEND KESTROVA_BUNDLE_CHECK_ARGS --bundle ${KESTROVA_BUNDLE_DIR})
endif()
if(KESTROVA_REQUIRE_OFFLINE)
  list(APPEND KESTROVA_BUNDLE_CHECK_ARGS --require-offline)
endif()

# kestrova_check_bundle(<app folder>): stops the configure with the reason
# when the requirements are incomplete or the bundle folder cannot serve a
# first start; else prints what the bundle serves, one line a part, and a
# warning for each part a first start will download.
function(kestrova_check_bundle app_dir)
  execute_process(COMMAND ${KESTROVA_PYTHON} ${CMAKE_SOURCE_DIR}/scripts/configure/bundle_check.py --app "${app_dir}"
                          ${KESTROVA_BUNDLE_CHECK_ARGS}
                  RESULT_VARIABLE refused OUTPUT_VARIABLE said ERROR_VARIABLE failed
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT refused EQUAL 0)
    message(FATAL_ERROR "${said}${failed}")
  endif()
  string(JSON lines GET "${said}" summary)
  string(JSON count LENGTH "${lines}")
  if(count GREATER 0)
    set(text "")
    math(EXPR last "${count} - 1")
    foreach(i RANGE ${last})
      string(JSON line GET "${lines}" ${i})
      if(i GREATER 0)
        string(APPEND text "\n")
      endif()
      string(APPEND text "${line}")
    endforeach()
    message(STATUS "${text}")
  endif()
  string(JSON warnings GET "${said}" warnings)
  string(JSON count LENGTH "${warnings}")
  if(count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(i RANGE ${last})
      string(JSON warning GET "${warnings}" ${i})
      message(WARNING "${warning}")
    endforeach()
  endif()
endfunction()
