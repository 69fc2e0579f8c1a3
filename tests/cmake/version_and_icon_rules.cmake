# cmake -DSCRATCH=<dir> -P version_and_icon_rules.cmake: versions as the
# version resource takes them and icons as the configure checks them, case by
# case, with the exact message a user reads.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/app_version.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/icon.cmake)

set(FIELDS "a version holds up to four numbers of 0 to 65535, e.g. 1.2.3 or 0.4.2-beta1")
set(failures 0)
# compare(<case> <expected> <actual>)
function(compare what expected actual)
  if(NOT actual STREQUAL expected)
    message(SEND_ERROR "${what}:\n  expected: ${expected}\n  actual:   ${actual}")
    math(EXPR failures "${failures} + 1")
    set(failures ${failures} PARENT_SCOPE)
  endif()
endfunction()

# version(<text> <fields> <problem>)
function(version text fields problem)
  kestrova_version_numbers(actual_fields actual_problem "VERSION" "${text}")
  compare("version \"${text}\"" "${fields}|${problem}" "${actual_fields}|${actual_problem}")
  set(failures ${failures} PARENT_SCOPE)
endfunction()

version("1.0.0.0" "1,0,0,0" "")
version("0.4.2-beta1" "0,4,2,0" "")
version("2.3" "2,3,0,0" "")
version("7" "7,0,0,0" "")
version("1.2.3rc1" "1,2,3,0" "")
version("1.2.3.dev4+local_5" "1,2,3,0" "")
version("65535.65535.65535.65535" "65535,65535,65535,65535" "")
version("010.0.07" "10,0,7,0" "")
version("1.2.3.4.5" "" "VERSION \"1.2.3.4.5\" has 5 numbers: ${FIELDS}")
version("70000.0.0.0" "" "VERSION \"70000.0.0.0\" has the number 70000, above 65535: ${FIELDS}")
version("1.99999999999999999999" "" "VERSION \"1.99999999999999999999\" has the number 99999999999999999999, above 65535: ${FIELDS}")
version("" "" "VERSION \"\" does not begin with a number: ${FIELDS}")
version("beta" "" "VERSION \"beta\" does not begin with a number: ${FIELDS}")
version("v1.2" "" "VERSION \"v1.2\" does not begin with a number: ${FIELDS}")
version("1.2 beta" "" "VERSION \"1.2 beta\" holds characters other than letters, digits, '.', '+', '-' and '_' after its numbers")
version("1.2/x" "" "VERSION \"1.2/x\" holds characters other than letters, digits, '.', '+', '-' and '_' after its numbers")

# Icons: a directory of images (width, size, offset) written by Python.
file(MAKE_DIRECTORY ${SCRATCH})
# icon(<name> <file header hex> <entries as width:size:offset>... ): writes <name>.ico
function(icon name header)
  set(entries "")
  foreach(e IN LISTS ARGN)
    string(REPLACE ":" "," e "${e}")
    string(APPEND entries "(${e}),")
  endforeach()
  execute_process(COMMAND python3 -c "
import struct, sys
entries = [${entries}]
body = bytes.fromhex('${header}') + struct.pack('<H', len(entries))
for width, size, offset in entries:
    body += struct.pack('<BBBBHHII', width % 256, width % 256, 0, 0, 1, 32, size, offset)
open(sys.argv[1], 'wb').write(body + bytes(200))
" ${SCRATCH}/${name}.ico COMMAND_ERROR_IS_FATAL ANY)
endfunction()

# sizes(<file> <sizes> <problem>)
function(sizes file expected_sizes problem)
  kestrova_icon_sizes(actual_sizes actual_problem "${file}")
  compare("icon ${file}" "${expected_sizes}|${problem}" "${actual_sizes}|${actual_problem}")
  set(failures ${failures} PARENT_SCOPE)
endfunction()

set(NOT_ICON "is not an icon file (.ico)")
sizes(${CMAKE_CURRENT_LIST_DIR}/../../res/quorrel.ico "16;32;48;256" "")
icon(two 00000100 16:10:38 32:10:48)
sizes(${SCRATCH}/two.ico "16;32" "")
icon(big 00000100 256:100:22)
sizes(${SCRATCH}/big.ico "256" "")
icon(cursor 00000200 32:10:22)
sizes(${SCRATCH}/cursor.ico "" "KESTROVA_ICON \"${SCRATCH}/cursor.ico\" ${NOT_ICON}: it does not start as one")
icon(empty 00000100)
sizes(${SCRATCH}/empty.ico "" "KESTROVA_ICON \"${SCRATCH}/empty.ico\" ${NOT_ICON}: its list of images is empty or cut short")
icon(outside 00000100 32:10:22 48:4000:30)
sizes(${SCRATCH}/outside.ico "" "KESTROVA_ICON \"${SCRATCH}/outside.ico\" ${NOT_ICON}: image 1 lies outside the file")
sizes(${CMAKE_CURRENT_LIST_DIR}/../../res/Quorrel.manifest ""
      "KESTROVA_ICON \"${CMAKE_CURRENT_LIST_DIR}/../../res/Quorrel.manifest\" ${NOT_ICON}: it does not start as one")
sizes(${SCRATCH}/missing.ico "" "KESTROVA_ICON \"${SCRATCH}/missing.ico\" does not exist")

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} version or icon case(s) failed")
endif()
