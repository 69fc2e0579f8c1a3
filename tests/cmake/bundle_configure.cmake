# cmake -DSOURCE_DIR=.. -DSCRATCH=.. -DTOOLCHAIN=.. -P bundle_configure.cmake
# Real configures with KESTROVA_BUNDLE_DIR: a refused bundle stops with the
# check's reason and no build files; an accepted one prints what it serves
# and warns of what a first start downloads, and its dist rule checks it again.
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${SCRATCH})
set(py_tag 20250612)
set(py_name cpython-3.13.5+20250612-x86_64-pc-windows-msvc-install_only_stripped.tar.gz)
file(WRITE ${SCRATCH}/refused/uv-x86_64-pc-windows-msvc.zip "not the pinned asset")
foreach(kind accepted offline wrong-python)
  file(WRITE ${SCRATCH}/${kind}/python/${py_tag}/${py_name} "x")
  # A back-end's wheel, whose METADATA can be read: the sample builds with
  # uv_build, which uv builds itself, so it serves nothing.
  file(MAKE_DIRECTORY ${SCRATCH}/${kind}/wheels)
  execute_process(COMMAND python3 -c "import sys, zipfile; zipfile.ZipFile(sys.argv[1], 'w').writestr('setuptools-80.9.0.dist-info/METADATA', 'Name: setuptools\\nVersion: 80.9.0\\n')"
                          ${SCRATCH}/${kind}/wheels/setuptools-80.9.0-py3-none-any.whl COMMAND_ERROR_IS_FATAL ANY)
endforeach()
file(SHA256 ${SCRATCH}/accepted/python/${py_tag}/${py_name} py_sha)
# Arguments joined with "," inside a case.
set(standin "-DKESTROVA_PYTHON_ARCHIVE=${py_tag}/${py_name},-DKESTROVA_PYTHON_ARCHIVE_SHA256=${py_sha}")

# kind, extra arguments, expected exit (0 or 1), words the output must hold
set(cases
  "refused|${standin}|1|KESTROVA_BUNDLE_DIR cannot be shipped: ${SCRATCH}/refused/uv-x86_64-pc-windows-msvc.zip: its SHA-256"
  "accepted|${standin}|0|Bundle shipped beside the executable: ${SCRATCH}/accepted uv no Python 3.13.5 (20250612) wheels 0 for the application's requirements on CPython 3.13.14 on Windows x86-64, 0 for the build back-end"
  "accepted|${standin}|0|CMake Warning at cmake/bundle.cmake"
  "accepted|${standin}|0|${SCRATCH}/accepted holds no uv-x86_64-pc-windows-msvc.zip: a first start downloads uv 0.11.28 (about 25 MB) from GitHub or its mirrors"
  "offline|${standin},-DKESTROVA_REQUIRE_OFFLINE=ON|1|KESTROVA_REQUIRE_OFFLINE is ON and ${SCRATCH}/offline holds no uv-x86_64-pc-windows-msvc.zip"
  "wrong-python||1|KESTROVA_BUNDLE_DIR cannot be shipped: ${SCRATCH}/wrong-python/python must hold 20260623/cpython-3.13.14+20260623-x86_64-pc-windows-msvc-install_only_stripped.tar.gz (SHA-256 7c3159205dda0289a47e6dd1226c4e5800b1f99a03146cdc25a41fed8ef74f5a), the one file uv 0.11.28 asks the mirror for CPython 3.13 on Windows x86-64")

set(done "")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 kind)
  list(GET fields 1 args)
  list(GET fields -2 expected)
  list(GET fields -1 words)
  string(REPLACE "," ";" args "${args}")
  if(NOT kind IN_LIST done)
    execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${SCRATCH}/build-${kind} --toolchain ${TOOLCHAIN}
                            -DKESTROVA_BUNDLE_DIR=${SCRATCH}/${kind} ${args}
                    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
    string(REGEX REPLACE "[ \n]+" " " said_${kind} "${out}${err}")
    set(code_${kind} ${code})
    list(APPEND done ${kind})
  endif()
  if(NOT code_${kind} EQUAL expected)
    message(SEND_ERROR "${kind}: exit ${code_${kind}}, expected ${expected}:\n${said_${kind}}")
  endif()
  if(expected EQUAL 1 AND EXISTS ${SCRATCH}/build-${kind}/Makefile)
    message(SEND_ERROR "${kind}: a refused configure left build files")
  endif()
  string(FIND "${said_${kind}}" "${words}" at)
  if(at EQUAL -1)
    message(SEND_ERROR "${kind}: missing \"${words}\" in:\n${said_${kind}}")
  endif()
endforeach()

# The dist rule checks the bundle again before it stages it.
file(GLOB_RECURSE rules ${SCRATCH}/build-accepted/CMakeFiles/dist.dir/build.make)
file(READ "${rules}" rule)
string(FIND "${rule}" "--python-sha256 ${py_sha} --bundle ${SCRATCH}/accepted" at)
if(at EQUAL -1)
  message(SEND_ERROR "the dist rule does not check the bundle:\n${rule}")
endif()
file(REMOVE_RECURSE ${SCRATCH})
