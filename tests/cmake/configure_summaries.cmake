# cmake -DSOURCE_DIR=.. -DSCRATCH=.. -DTOOLCHAIN=.. -P configure_summaries.cmake
# Real configures of the project and the summary each prints, line for line,
# with the warnings that come with it; then a build of a configured folder
# re-runs the configure exactly when the application's version files or the
# icon changed.
cmake_minimum_required(VERSION 3.25)

# configure(<dir> <summary> <warnings> <-D values>...): one configure that
# must succeed; <summary> is its summary block, <warnings> the text of each
# warning with CMake's wrapping undone, as a list.
function(configure dir summary_var warnings_var)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${dir} --toolchain ${TOOLCHAIN} ${ARGN}
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "configure ${ARGN} failed:\n${out}${err}")
  endif()
  summary_of("${out}" summary)
  warnings_of("${err}" warnings)
  set(${summary_var} "${summary}" PARENT_SCOPE)
  set(${warnings_var} "${warnings}" PARENT_SCOPE)
endfunction()

function(summary_of out summary_var)
  string(FIND "${out}" "-- Application of this build:\n" at)
  if(at EQUAL -1)
    set(${summary_var} "" PARENT_SCOPE)
    return()
  endif()
  string(SUBSTRING "${out}" ${at} -1 out)
  string(REGEX MATCH "^[^\n]*\n(   [^\n]*\n)*" block "${out}")
  set(${summary_var} "${block}" PARENT_SCOPE)
endfunction()

function(warnings_of err warnings_var)
  # "CMake Warning at <file>:<line> (message):" then the text, indented.
  string(REPLACE ";" "<semicolon>" err "${err}")
  string(REGEX MATCHALL "CMake Warning at [^\n]*\n(  [^\n]*\n)+" found "${err}")
  set(warnings "")
  foreach(w IN LISTS found)
    string(FIND "${w}" "\n" eol)
    math(EXPR eol "${eol} + 1")
    string(SUBSTRING "${w}" ${eol} -1 w)
    string(REGEX REPLACE "[ \n]+" " " w "${w}")
    string(STRIP "${w}" w)
    string(REPLACE "<semicolon>" ";" w "${w}")
    string(APPEND warnings "${w}\n")
  endforeach()
  set(${warnings_var} "${warnings}" PARENT_SCOPE)
endfunction()

set(failures 0)
macro(expect_equal name what actual expected)
  if(NOT "${actual}" STREQUAL "${expected}")
    message(SEND_ERROR "${name}: ${what}\n  expected: ${expected}\n  actual:   ${actual}")
    math(EXPR failures "${failures} + 1")
  endif()
endmacro()

# A team's application as the issue's team had it: a src/ layout, its
# version only in pyproject.toml.
set(APP ${SCRATCH}/survey)
file(REMOVE_RECURSE ${SCRATCH})
file(WRITE ${APP}/pyproject.toml "[project]\nname = \"survey-kit\"\nversion = \"2.1.0\"\n")
file(WRITE ${APP}/src/survey_kit/__init__.py "")
file(WRITE ${APP}/src/survey_kit/__main__.py "")
file(COPY_FILE ${SOURCE_DIR}/res/quorrel.ico ${APP}/survey.ico)
set(SURVEY -DKESTROVA_APP_ID=survey-kit -DKESTROVA_APP_NAME=测绘助手 -DKESTROVA_APP_MODULE=survey_kit
           -DKESTROVA_APP_SOURCE=${APP})
set(OWN ${SCRATCH}/own)
set(SURVEY_HEAD "-- Application of this build:
   identifier       survey-kit
   display name     测绘助手
   module           survey_kit
   source folder    ${APP}
   product version  2.1.0 (pyproject.toml)
")
set(SURVEY_TAIL "   output folder    ${OWN}/dist
   shipped          4 files
   left out         nothing
")
set(COMPANY_WARNING "CompanyName is still the sample's, Kestrova: -DKESTROVA_COMPANY_NAME=<your company> sets it")
set(ICON_WARNING "The icon is still the sample's, res/quorrel.ico: -DKESTROVA_ICON=<your .ico> sets it")

# summary_case(<name> <build folder> <summary> <warnings> <-D values>...):
# the custom cases share one folder, configured again with their values.
function(summary_case name dir summary warnings)
  configure(${dir} actual_summary actual_warnings ${ARGN})
  expect_equal("${name}" "summary" "${actual_summary}" "${summary}")
  expect_equal("${name}" "warnings" "${actual_warnings}" "${warnings}")
  set(failures ${failures} PARENT_SCOPE)
endfunction()

summary_case("default identity" ${SCRATCH}/default "-- Application of this build:
   identifier       quorrel
   display name     Quorrel
   module           quorrel_app
   source folder    ${SOURCE_DIR}/sample/apps/quorrel
   product version  0.1.0 (VERSION)
   failure notice   off
   output folder    ${SCRATCH}/default/dist
   shipped          4 files
   left out         nothing
" "")
summary_case("custom identity, company and icon the sample's" ${OWN} "${SURVEY_HEAD}   company name     Kestrova
   icon             ${SOURCE_DIR}/res/quorrel.ico
   manifest name    Kestrova.survey-kit.Launcher
   failure notice   off
${SURVEY_TAIL}" "${COMPANY_WARNING}\n${ICON_WARNING}\n" ${SURVEY})
summary_case("company name without ASCII letters" ${OWN} "${SURVEY_HEAD}   company name     测绘科技
   icon             ${APP}/survey.ico
   manifest name    survey-kit.Launcher
   failure notice   off
${SURVEY_TAIL}" "KESTROVA_COMPANY_NAME \"测绘科技\" has no ASCII letters or digits for the manifest identity, which is therefore survey-kit.Launcher (-DKESTROVA_MANIFEST_COMPANY=<letters> sets its company part)\n"
  -DKESTROVA_COMPANY_NAME=测绘科技 -DKESTROVA_ICON=${APP}/survey.ico)
summary_case("manifest company given, notice on" ${OWN} "${SURVEY_HEAD}   company name     测绘科技
   icon             ${APP}/survey.ico
   manifest name    SurveyWorks.survey-kit.Launcher
   failure notice   on
${SURVEY_TAIL}" "" -DKESTROVA_MANIFEST_COMPANY=SurveyWorks -DKESTROVA_WINDOWED_FAILURE_NOTICE=ON)
file(READ ${OWN}/res/Quorrel/Quorrel.manifest manifest)
string(FIND "${manifest}" "name=\"SurveyWorks.survey-kit.Launcher\"" at)
if(at EQUAL -1)
  message(SEND_ERROR "the manifest does not carry SurveyWorks.survey-kit.Launcher:\n${manifest}")
  math(EXPR failures "${failures} + 1")
endif()

# A build re-runs the configure when the version files or the icon change,
# and only then. rerun_step(<name> <product version line> [<change>]): the
# change (a function), then a build; the product version line its configure
# printed ("" for no configure).
function(rerun_step name expected)
  if(ARGN)
    cmake_language(CALL ${ARGN})
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${OWN} --target kestrova_source_date_epoch
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "${name}: the build failed:\n${out}${err}")
  endif()
  summary_of("${out}" summary)
  set(actual "")
  if(summary MATCHES "\n   product version  ([^\n]*)\n")
    set(actual "${CMAKE_MATCH_1}")
  endif()
  expect_equal("${name}" "configure on build" "${actual}" "${expected}")
  set(failures ${failures} PARENT_SCOPE)
endfunction()
function(bump_pyproject)
  file(WRITE ${APP}/pyproject.toml "[project]\nname = \"survey-kit\"\nversion = \"2.1.2\"\n")
endfunction()
function(add_version)
  file(WRITE ${APP}/VERSION "2.2.0\n")
endfunction()
function(change_version)
  file(WRITE ${APP}/VERSION "2.2.1-rc1\n")
endfunction()
function(remove_version)
  file(REMOVE ${APP}/VERSION)
endfunction()
function(touch_icon)
  file(TOUCH ${APP}/survey.ico)
endfunction()
function(change_module)
  file(WRITE ${APP}/src/survey_kit/__main__.py "print()\n")
endfunction()
rerun_step("nothing changed" "")
rerun_step("pyproject.toml's version bumped" "2.1.2 (pyproject.toml)" bump_pyproject)
rerun_step("a VERSION file added" "2.2.0 (VERSION)" add_version)
rerun_step("VERSION changed" "2.2.1-rc1 (VERSION)" change_version)
rerun_step("VERSION removed" "2.1.2 (pyproject.toml)" remove_version)
rerun_step("the icon touched" "2.1.2 (pyproject.toml)" touch_icon)
rerun_step("a file beside them changed" "" change_module)
rerun_step("nothing changed again" "")

file(REMOVE_RECURSE ${SCRATCH})
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} configure summary case(s) failed")
endif()
