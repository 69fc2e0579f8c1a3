# The one rule for a URL compiled into the exe. Functions only, so tests can
# include this file with `cmake -P`.

# kestrova_url_fault(<out> <url> <schemes>): "shape" when the URL is not one
# of <schemes> ("https" or "https?" as a regex) with only the characters a
# compiled-in string and a CMake list carry as they are, "user info" when its
# authority names a user, "" when it may be compiled in.
function(kestrova_url_fault out url schemes)
  string(REGEX REPLACE "^[A-Za-z]+://" "" authority "${url}")
  string(REGEX REPLACE "[/?#].*$" "" authority "${authority}")
  string(TOLOWER "${url}" lower)
  if(NOT lower MATCHES "^${schemes}://" OR NOT url MATCHES "^[A-Za-z]+://[A-Za-z0-9._~:/?#@!&*+,=%[-]+$"
     OR authority STREQUAL "" OR authority MATCHES "^[@:]")
    set(${out} "shape" PARENT_SCOPE)
  elseif(authority MATCHES "@")
    set(${out} "user info" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()
