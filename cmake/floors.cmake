# The five floors of src/, bottom to top. Each floor is a library of its own
# that links only the floors below it and sees only their headers, through a
# folder of links in the build tree, so an include that runs up a floor fails
# to build (scripts/check-layers.py names it with its file and line).
set(KESTROVA_FLOORS conventions platform storage network bootstrap)

# kestrova_floor_include_dir(<floor> <out var>): a folder holding links to
# src/<floor> and to every floor below it, and nothing else.
function(kestrova_floor_include_dir floor out)
  set(dir ${CMAKE_BINARY_DIR}/floors/${floor})
  file(MAKE_DIRECTORY ${dir})
  foreach(f IN LISTS KESTROVA_FLOORS)
    # A build tree copied from another checkout keeps links into that one.
    set(target "")
    if(IS_SYMLINK ${dir}/${f})
      file(READ_SYMLINK ${dir}/${f} target)
    endif()
    if(NOT target STREQUAL "${CMAKE_SOURCE_DIR}/src/${f}")
      file(REMOVE ${dir}/${f})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${f} ${dir}/${f} SYMBOLIC)
    endif()
    if(f STREQUAL floor)
      break()
    endif()
  endforeach()
  set(${out} ${dir} PARENT_SCOPE)
endfunction()

# kestrova_add_floors(<prefix> [SKIP floor] [EXCLUDE regex]): <prefix>_<floor>
# for each floor's src/<floor>/*.cpp, each linking the one below. A skipped
# floor is left for the caller to define (the native build's fake platform).
function(kestrova_add_floors prefix)
  cmake_parse_arguments(F "" "SKIP;EXCLUDE" "" ${ARGN})
  set(below "")
  foreach(floor IN LISTS KESTROVA_FLOORS)
    if(NOT floor STREQUAL F_SKIP)
      file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${floor}/*.cpp)
      if(F_EXCLUDE)
        list(FILTER sources EXCLUDE REGEX "${F_EXCLUDE}")
      endif()
      add_library(${prefix}_${floor} STATIC ${sources})
      kestrova_floor_include_dir(${floor} include_dir)
      target_include_directories(${prefix}_${floor} PRIVATE ${include_dir})
      if(below)
        target_link_libraries(${prefix}_${floor} PUBLIC ${below})
      endif()
    endif()
    set(below ${prefix}_${floor})
  endforeach()
endfunction()
