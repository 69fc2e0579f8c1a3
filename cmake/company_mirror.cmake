# A company's own mirror set, compiled in: tried before the built-in
# editions, which follow it only when KESTROVA_MIRROR_FALLBACK is ON.
include(${CMAKE_CURRENT_LIST_DIR}/url_rules.cmake)

# kestrova_company_mirror_definitions(<out var> <uv bases list> <index> <python> <label> <fallback>)
# Stops the configure on a partial or unusable set; sets <out var> to the
# compile definitions of the catalogue (empty without a set).
function(kestrova_company_mirror_definitions out bases index python label fallback)
  set(given)
  set(missing)
  foreach(pair "KESTROVA_MIRROR_UV_BASES;bases" "KESTROVA_MIRROR_INDEX;index" "KESTROVA_MIRROR_PYTHON;python")
    list(GET pair 0 name)
    list(GET pair 1 var)
    if("${${var}}" STREQUAL "")
      list(APPEND missing ${name})
    else()
      list(APPEND given ${name})
    endif()
  endforeach()
  if(NOT given)
    set(${out} "" PARENT_SCOPE)
    return()
  endif()
  if(missing)
    list(JOIN given ", " given_text)
    list(JOIN missing ", " missing_text)
    message(FATAL_ERROR "The company's mirror set is given in part (${given_text}): add ${missing_text}; "
                        "a set needs the uv download bases, the PyPI index and the Python install mirror.")
  endif()
  set(problems)
  foreach(pair "KESTROVA_MIRROR_UV_BASES;bases" "KESTROVA_MIRROR_INDEX;index" "KESTROVA_MIRROR_PYTHON;python")
    list(GET pair 0 name)
    list(GET pair 1 var)
    foreach(url IN LISTS ${var})
      kestrova_url_fault(fault "${url}" "https?")
      if(fault STREQUAL "shape")
        list(APPEND problems "${name} \"${url}\" is not an http:// or https:// URL (letters, digits and ._~:/?#@!&*+,=%[]- only)")
      elseif(fault STREQUAL "user info")
        list(APPEND problems "${name} carries user info (name or password before '@'): a credential compiled into the exe is a password every copy gives away; put it in the [mirror] table of kestrova.config.toml beside the exe instead")
      endif()
    endforeach()
  endforeach()
  if(label MATCHES "[\n\r\t\"\\\\;$]")
    list(APPEND problems "KESTROVA_MIRROR_LABEL \"${label}\" holds a quote, a backslash, a semicolon, a dollar sign or a control character")
  endif()
  if(problems)
    list(JOIN problems "\n  " text)
    message(FATAL_ERROR "The company's mirror set cannot be used:\n  ${text}")
  endif()
  list(JOIN bases " " bases_text)
  if(fallback)
    set(fallback_value 1)
  else()
    set(fallback_value 0)
  endif()
  set(${out}
    "KESTROVA_MIRROR_UV_BASES=\"${bases_text}\""
    "KESTROVA_MIRROR_INDEX=\"${index}\""
    "KESTROVA_MIRROR_PYTHON=\"${python}\""
    "KESTROVA_MIRROR_LABEL=\"${label}\""
    "KESTROVA_MIRROR_FALLBACK=${fallback_value}"
    PARENT_SCOPE)
endfunction()
