# Versions in the version resource: a text (kept whole in the strings and the
# archive name) whose leading dotted numbers fill the binary fields.
# Functions only, so tests can include this file with `cmake -P`.

# kestrova_version_numbers(<out> <problem> <what> <text>): <out> is the text's
# leading numbers as four comma-separated fields ("0,4,2,0" for 0.4.2-beta1);
# <problem> says why the text cannot be written there ("" when it can).
function(kestrova_version_numbers out problem what text)
  set(${out} "" PARENT_SCOPE)
  set(fields "four numbers of 0 to 65535, e.g. 1.2.3 or 0.4.2-beta1")
  if(NOT text MATCHES "^([0-9]+(\\.[0-9]+)*)(.*)$")
    set(${problem} "${what} \"${text}\" does not begin with a number: a version holds up to ${fields}" PARENT_SCOPE)
    return()
  endif()
  set(rest "${CMAKE_MATCH_3}")
  string(REPLACE "." ";" numbers "${CMAKE_MATCH_1}")
  list(LENGTH numbers count)
  if(count GREATER 4)
    set(${problem} "${what} \"${text}\" has ${count} numbers: a version holds up to ${fields}" PARENT_SCOPE)
    return()
  endif()
  set(plain "")
  foreach(n IN LISTS numbers)
    # Leading zeros would make an octal number of the resource compiler; the
    # length is compared first, since a long run of digits overflows.
    string(REGEX REPLACE "^0+([0-9])" "\\1" n "${n}")
    string(LENGTH "${n}" digits)
    if(digits GREATER 5 OR n GREATER 65535)
      set(${problem} "${what} \"${text}\" has the number ${n}, above 65535: a version holds up to ${fields}" PARENT_SCOPE)
      return()
    endif()
    list(APPEND plain ${n})
  endforeach()
  set(numbers ${plain})
  # The rest goes into strings and a file name: plain characters only.
  if(NOT rest MATCHES "^[A-Za-z0-9.+_-]*$")
    set(${problem} "${what} \"${text}\" holds characters other than letters, digits, '.', '+', '-' and '_' after its numbers" PARENT_SCOPE)
    return()
  endif()
  while(count LESS 4)
    list(APPEND numbers 0)
    math(EXPR count "${count} + 1")
  endwhile()
  list(JOIN numbers "," joined)
  set(${out} "${joined}" PARENT_SCOPE)
  set(${problem} "" PARENT_SCOPE)
endfunction()

# kestrova_require_version(<out> <what> <text>): the four fields, or a stop
# with the reason.
function(kestrova_require_version out what text)
  kestrova_version_numbers(numbers problem "${what}" "${text}")
  if(NOT problem STREQUAL "")
    message(FATAL_ERROR "${problem}")
  endif()
  set(${out} "${numbers}" PARENT_SCOPE)
endfunction()
