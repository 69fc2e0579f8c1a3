# cmake -DSOURCE_DIR=.. -DSCRATCH=.. -DTOOLCHAIN=.. -P configure_refuses.cmake
# A real configure of the project with an unusable identity (or application
# folder) stops with a readable message and generates no build files.
cmake_minimum_required(VERSION 3.25)

set(ID_RULE "an identifier holds only lower-case letters a-z, digits, '-' and '_' (it names the folders apps\\<id> and .kestrova\\<id>)")
set(MODULE_RULE "a module name is one or more dotted parts, each a letter or '_' followed by letters, digits or '_'")

# run(<name> <expected text>... ARGS <-D values>...)
function(run name)
  cmake_parse_arguments(PARSE_ARGV 1 R "" "" "EXPECT;ARGS")
  set(dir ${SCRATCH}/${name})
  file(REMOVE_RECURSE ${dir})
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${dir} --toolchain ${TOOLCHAIN} ${R_ARGS}
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  # CMake wraps and indents long messages; compare the words.
  string(REGEX REPLACE "[ \n]+" " " said "${out}${err}")
  if(code EQUAL 0)
    message(SEND_ERROR "${name}: the configure succeeded")
  endif()
  foreach(text IN LISTS R_EXPECT)
    string(FIND "${said}" "${text}" at)
    if(at EQUAL -1)
      message(SEND_ERROR "${name}: missing \"${text}\" in:\n${out}${err}")
    endif()
  endforeach()
  if(EXISTS ${dir}/Makefile OR EXISTS ${dir}/build.ninja)
    message(SEND_ERROR "${name}: build files were generated")
  endif()
  file(REMOVE_RECURSE ${dir})
endfunction()

run(identity
  ARGS "-DKESTROVA_APP_ID=my\\app" -DKESTROVA_APP_NAME=Inkwell -DKESTROVA_APP_MODULE=inkwell-app
  EXPECT "CMake Error at cmake/app_identity.cmake"
         "The application's identity cannot be used:"
         "KESTROVA_APP_ID \"my\\app\" is not an identifier: ${ID_RULE}"
         "KESTROVA_APP_MODULE \"inkwell-app\" is not a Python module name: ${MODULE_RULE}")
run(upper_case_id
  ARGS -DKESTROVA_APP_ID=Inkwell
  EXPECT "KESTROVA_APP_ID \"Inkwell\" holds upper-case letters (write inkwell): ${ID_RULE}")
run(application_folder
  ARGS -DKESTROVA_APP_ID=no-such-app
  EXPECT "The application folder \"${SOURCE_DIR}/sample/apps/no-such-app\" holds no pyproject.toml: give your application's folder with -DKESTROVA_APP_SOURCE=<folder>")
