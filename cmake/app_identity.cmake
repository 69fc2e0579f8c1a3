# The application a launcher serves: identifier, display name and Python
# module, chosen at build time and compiled into each launcher variant.
# Functions only, so tests can include this file with `cmake -P`.

# Device names Windows reserves, with or without an extension.
set(KESTROVA_RESERVED_NAMES CON PRN AUX NUL CONIN$ CONOUT$)
foreach(n 0 1 2 3 4 5 6 7 8 9 ¹ ² ³)
  list(APPEND KESTROVA_RESERVED_NAMES COM${n} LPT${n})
endforeach()
set(KESTROVA_PYTHON_KEYWORDS False None True and as assert async await break class continue def del
    elif else except finally for from global if import in is lambda nonlocal not or pass raise return
    try while with yield)
string(ASCII 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 127
       KESTROVA_CONTROL_CHARS)

# _kestrova_file_name_limits(<out> <what> <value>): what both the identifier
# and the display name obey as file names: 64 bytes at most, and no device
# name Windows reserves (the part before the first dot, trailing spaces
# ignored, any case). "" when <value> is within them.
function(_kestrova_file_name_limits out what value)
  string(LENGTH "${value}" length)
  string(REGEX REPLACE "\\..*$" "" stem "${value}")
  string(REGEX REPLACE " +$" "" stem "${stem}")
  string(TOUPPER "${stem}" stem)
  if(length GREATER 64)
    set(${out} "${what} is longer than 64 bytes" PARENT_SCOPE)
  elseif(stem IN_LIST KESTROVA_RESERVED_NAMES)
    set(${out} "${what} is a device name Windows reserves; pick another" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

# _kestrova_offending(<out> <class> <value>): the distinct characters of
# <value> matching the regex bracket <class> (ASCII only, no ';'), quoted
# and listed for a message.
function(_kestrova_offending out class value)
  string(REGEX MATCHALL "${class}" chars "${value}")
  list(REMOVE_DUPLICATES chars)
  set(quoted "")
  foreach(c IN LISTS chars)
    if(c STREQUAL " ")
      list(APPEND quoted "' ' (a space)")
    else()
      list(APPEND quoted "'${c}'")
    endif()
  endforeach()
  list(JOIN quoted ", " text)
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# kestrova_app_id_problem(<out> <value>): why <value> cannot be the
# identifier, or "" when it can. It names the folders apps\<id> and
# .kestrova\<id>, so it stays a plain lower-case file name.
function(kestrova_app_id_problem out value)
  set(what "KESTROVA_APP_ID \"${value}\"")
  set(rule "an identifier holds only lower-case letters a-z, digits, '-' and '_' (it names the folders apps\\<id> and .kestrova\\<id>)")
  if(value STREQUAL "")
    set(problem "KESTROVA_APP_ID is empty: ${rule}")
  elseif(value MATCHES "^[A-Za-z0-9_-]+$" AND value MATCHES "[A-Z]")
    string(TOLOWER "${value}" lower)
    set(problem "${what} holds upper-case letters (write ${lower}): ${rule}")
  elseif(NOT value MATCHES "^[a-z0-9_-]+$")
    set(problem "${what} is not an identifier: ${rule}")
  else()
    _kestrova_file_name_limits(problem "${what}" "${value}")
  endif()
  set(${out} "${problem}" PARENT_SCOPE)
endfunction()

# kestrova_app_name_problem(<out> <value>): why <value> cannot be the display
# name, or "". It becomes <name>.exe, the console tag and a version-resource
# string, so it must be a usable Windows file name.
function(kestrova_app_name_problem out value)
  set(what "KESTROVA_APP_NAME \"${value}\"")
  _kestrova_offending(bad "[<>:\"/\\\\|?*]" "${value}")
  string(REGEX MATCH "[${KESTROVA_CONTROL_CHARS}]" control "${value}")
  if(value STREQUAL "")
    set(problem "KESTROVA_APP_NAME is empty: give the application's display name, e.g. Quorrel")
  elseif(NOT control STREQUAL "")
    set(problem "KESTROVA_APP_NAME holds a control character: it must be a Windows file name")
  elseif(NOT bad STREQUAL "")
    set(problem "${what} holds ${bad}: a display name is also the file name <name>.exe, so none of < > : \" / \\ | ? * may appear")
  elseif(value MATCHES "[;,%]")
    set(problem "${what} holds ';', ',' or '%', which the build takes for a list separator, an option separator or a pattern in the name <name>.exe")
  elseif(value MATCHES "^[ ]" OR value MATCHES "[ .]$")
    set(problem "${what} begins with a space or ends with a space or a dot, which Windows drops from file names")
  else()
    _kestrova_file_name_limits(problem "${what}" "${value}")
  endif()
  set(${out} "${problem}" PARENT_SCOPE)
endfunction()

# kestrova_app_module_problem(<out> <value>): why <value> cannot be started
# with `python -m`, or "".
function(kestrova_app_module_problem out value)
  set(rule "a module name is one or more dotted parts, each a letter or '_' followed by letters, digits or '_'")
  if(value STREQUAL "")
    set(${out} "KESTROVA_APP_MODULE is empty: ${rule}" PARENT_SCOPE)
    return()
  endif()
  if(NOT value MATCHES "^[A-Za-z0-9_.]+$" OR value MATCHES "(^|\\.)(\\.|$|[0-9])")
    set(${out} "KESTROVA_APP_MODULE \"${value}\" is not a Python module name: ${rule}" PARENT_SCOPE)
    return()
  endif()
  string(REPLACE "." ";" parts "${value}")
  foreach(part IN LISTS parts)
    if(part IN_LIST KESTROVA_PYTHON_KEYWORDS)
      set(${out} "KESTROVA_APP_MODULE \"${value}\" uses the Python keyword '${part}' as a name" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

# kestrova_require_app_identity(<id> <name> <module>): stops the configure
# with every problem of the three values.
function(kestrova_require_app_identity id name module)
  set(problems "")
  kestrova_app_id_problem(p "${id}")
  string(APPEND problems "${p}\n")
  kestrova_app_name_problem(p "${name}")
  string(APPEND problems "${p}\n")
  kestrova_app_module_problem(p "${module}")
  string(APPEND problems "${p}\n")
  string(STRIP "${problems}" problems)
  string(REGEX REPLACE "\n+" "\n" problems "${problems}")
  if(NOT problems STREQUAL "")
    message(FATAL_ERROR "The application's identity cannot be used:\n${problems}")
  endif()
endfunction()

# kestrova_app_identity_source(<variant> <id> <name> <module> <out>): checks
# the values and writes the variant's identity source; <out> is its path.
function(kestrova_app_identity_source variant id name module out)
  kestrova_require_app_identity("${id}" "${name}" "${module}")
  set(KESTROVA_VARIANT_APP_ID "${id}")
  set(KESTROVA_VARIANT_APP_NAME "${name}")
  set(KESTROVA_VARIANT_APP_MODULE "${module}")
  set(source ${CMAKE_BINARY_DIR}/identity/${variant}/app_identity.cpp)
  configure_file(${CMAKE_SOURCE_DIR}/src/bootstrap/app_identity.cpp.in ${source} @ONLY)
  set(${out} ${source} PARENT_SCOPE)
endfunction()

# kestrova_require_whole_identity(<id> <name> <module> <source>): an
# application is given whole or not at all: changing only some of the four
# values would build a launcher of one application over another's code.
# Values at their defaults count as not given.
function(kestrova_require_whole_identity id name module source)
  set(given "")
  set(missing "")
  foreach(pair "ID;${id};quorrel;<identifier>" "NAME;${name};Quorrel;<display name>"
               "MODULE;${module};quorrel_app;<module>" "SOURCE;${source};;<application folder>")
    list(GET pair 0 what)
    list(GET pair 1 value)
    list(GET pair 2 default)
    list(GET pair 3 placeholder)
    if(value STREQUAL default)
      list(APPEND missing "-DKESTROVA_APP_${what}=${placeholder}")
    else()
      list(APPEND given "KESTROVA_APP_${what}")
    endif()
  endforeach()
  if(given AND missing)
    list(JOIN given ", " given)
    list(JOIN missing " " missing)
    message(FATAL_ERROR "Your application is given in part (${given}): the launcher would run the sample's "
                        "values over it. Add ${missing}")
  endif()
endfunction()

# kestrova_manifest_identity(<out> <problem> <company> <id> <manifest company>):
# the manifest's assembly name, <company>.<id>.Launcher. The company part is
# <manifest company> when given, else the company's ASCII letters and digits;
# the sample keeps its historical name. <problem> says why the company part
# was left out ("" when it was not), or why <manifest company> cannot be used
# (<out> is then empty).
function(kestrova_manifest_identity out problem company id manifest_company)
  set(${problem} "" PARENT_SCOPE)
  if(NOT manifest_company STREQUAL "")
    if(NOT manifest_company MATCHES "^[A-Za-z0-9]+$")
      set(${out} "" PARENT_SCOPE)
      set(${problem} "KESTROVA_MANIFEST_COMPANY \"${manifest_company}\" holds characters other than ASCII letters and digits, which the manifest identity cannot carry" PARENT_SCOPE)
      return()
    endif()
    set(${out} "${manifest_company}.${id}.Launcher" PARENT_SCOPE)
    return()
  endif()
  string(REGEX REPLACE "[^A-Za-z0-9]" "" part "${company}")
  if(part STREQUAL "Kestrova" AND id STREQUAL "quorrel")
    set(name "Kestrova.Quorrel.Launcher")
  elseif(part STREQUAL "")
    set(name "${id}.Launcher")
    set(${problem} "KESTROVA_COMPANY_NAME \"${company}\" has no ASCII letters or digits for the manifest identity, which is therefore ${name} (-DKESTROVA_MANIFEST_COMPANY=<letters> sets its company part)" PARENT_SCOPE)
  else()
    set(name "${part}.${id}.Launcher")
  endif()
  set(${out} "${name}" PARENT_SCOPE)
endfunction()

# kestrova_app_source_dir(<out> <given> <id> <module> <check>): the
# application folder shipped as apps\<id>: <given>, else sample/apps/<id>.
# It must hold a pyproject.toml and, when <check> is on, the module to run.
function(kestrova_app_source_dir out given id module check)
  if(given STREQUAL "")
    set(given ${CMAKE_SOURCE_DIR}/sample/apps/${id})
  endif()
  get_filename_component(given "${given}" ABSOLUTE BASE_DIR "${CMAKE_SOURCE_DIR}")
  if(NOT EXISTS "${given}/pyproject.toml")
    message(FATAL_ERROR "The application folder \"${given}\" holds no pyproject.toml: "
                        "give your application's folder with -DKESTROVA_APP_SOURCE=<folder>")
  endif()
  if(check)
    execute_process(COMMAND ${KESTROVA_PYTHON} ${CMAKE_SOURCE_DIR}/scripts/configure/app_folder.py module "${given}" "${module}"
                    RESULT_VARIABLE status OUTPUT_VARIABLE problem OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "KESTROVA_APP_MODULE: ${problem}. (-DKESTROVA_APP_MODULE_CHECK=OFF skips this check "
                          "for layouts it cannot see, such as namespace packages or generated code.)")
    endif()
  endif()
  set(${out} "${given}" PARENT_SCOPE)
endfunction()
