# cmake -DSOURCE_DIR=.. -DSCRATCH=.. -DTOOLCHAIN=.. -P bundle_configure.cmake
# A real configure with KESTROVA_BUNDLE_DIR: a refused bundle stops it with
# the check's reason and no build files; an accepted one configures.
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${SCRATCH})
file(WRITE ${SCRATCH}/refused/uv-x86_64-pc-windows-msvc.zip "not the pinned asset")
file(MAKE_DIRECTORY ${SCRATCH}/accepted/python/20250612)
file(WRITE ${SCRATCH}/accepted/python/20250612/cpython-3.13.5+20250612-x86_64-pc-windows-msvc-install_only_stripped.tar.gz "x")
file(WRITE ${SCRATCH}/accepted/wheels/setuptools-80.9.0-py3-none-any.whl "x")

foreach(kind refused accepted)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${SCRATCH}/build-${kind} --toolchain ${TOOLCHAIN}
                          -DKESTROVA_BUNDLE_DIR=${SCRATCH}/${kind}
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REGEX REPLACE "[ \n]+" " " said "${out}${err}")
  if(kind STREQUAL "refused")
    if(code EQUAL 0 OR EXISTS ${SCRATCH}/build-${kind}/Makefile)
      message(SEND_ERROR "a bundle with another uv archive was accepted:\n${said}")
    endif()
    string(FIND "${said}" "KESTROVA_BUNDLE_DIR cannot be shipped: ${SCRATCH}/refused/uv-x86_64-pc-windows-msvc.zip: its SHA-256" at)
    if(at EQUAL -1)
      message(SEND_ERROR "the reason is missing:\n${said}")
    endif()
  elseif(NOT code EQUAL 0)
    message(SEND_ERROR "an accepted bundle stopped the configure:\n${said}")
  endif()
endforeach()
file(REMOVE_RECURSE ${SCRATCH})
