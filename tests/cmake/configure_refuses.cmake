# cmake -DSOURCE_DIR=.. -DSCRATCH=.. -DTOOLCHAIN=.. -P configure_refuses.cmake
# A real configure of the project with an unusable identity, application
# folder, version or icon stops with a readable message and generates no
# build files; a build folder keeps the identity it was first given.
cmake_minimum_required(VERSION 3.25)

set(ID_RULE "an identifier holds only lower-case letters a-z, digits, '-' and '_' (it names the folders apps\\<id> and .kestrova\\<id>)")
set(MODULE_RULE "a module name is one or more dotted parts, each a letter or '_' followed by letters, digits or '_'")

# configure(<dir> <code> <said> <-D values>...): one configure of the project.
function(configure dir code_var said_var)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${dir} --toolchain ${TOOLCHAIN} ${ARGN}
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  # CMake wraps and indents long messages; compare the words.
  string(REGEX REPLACE "[ \n]+" " " said "${out}${err}")
  set(${code_var} ${code} PARENT_SCOPE)
  set(${said_var} "${said}" PARENT_SCOPE)
endfunction()

# expect_said(<name> <said> <texts>...)
function(expect_said name said)
  foreach(text IN LISTS ARGN)
    string(FIND "${said}" "${text}" at)
    if(at EQUAL -1)
      message(SEND_ERROR "${name}: missing \"${text}\" in:\n${said}")
    endif()
  endforeach()
endfunction()

# run(<name> EXPECT <text>... ARGS <-D values>... [DIR <build folder>])
# A configure that must stop; DIR reuses a folder configured before.
function(run name)
  cmake_parse_arguments(PARSE_ARGV 1 R "" "DIR" "EXPECT;ARGS")
  set(dir ${SCRATCH}/${name})
  if(R_DIR)
    set(dir ${R_DIR})
    file(REMOVE ${dir}/Makefile ${dir}/build.ninja)
  else()
    file(REMOVE_RECURSE ${dir})
  endif()
  configure(${dir} code said ${R_ARGS})
  if(code EQUAL 0)
    message(SEND_ERROR "${name}: the configure succeeded")
  endif()
  expect_said(${name} "${said}" ${R_EXPECT})
  if(EXISTS ${dir}/Makefile OR EXISTS ${dir}/build.ninja)
    message(SEND_ERROR "${name}: build files were generated")
  endif()
  if(NOT R_DIR)
    file(REMOVE_RECURSE ${dir})
  endif()
endfunction()

# Application folders: a package, one without __main__.py, versions.
set(APPS ${SCRATCH}/apps)
file(REMOVE_RECURSE ${APPS})
file(WRITE ${APPS}/ledger/pyproject.toml "[project]\nname = \"ledger-desk\"\nversion = \"0.4.2\"\n")
file(WRITE ${APPS}/ledger/ledger_desk/__init__.py "")
file(WRITE ${APPS}/ledger/ledger_desk/__main__.py "")
file(WRITE ${APPS}/ledger/tests/__init__.py "")
file(COPY ${APPS}/ledger/pyproject.toml DESTINATION ${APPS}/no-main)
file(WRITE ${APPS}/no-main/src/ledger_desk/__init__.py "")
foreach(case "five;1.2.3.4.5" "big;1.70000.0")
  list(GET case 0 name)
  list(GET case 1 text)
  file(COPY ${APPS}/ledger/ DESTINATION ${APPS}/${name})
  file(WRITE ${APPS}/${name}/VERSION "${text}\n")
endforeach()
# A lock the sync would refuse on its second line.
file(COPY ${APPS}/ledger/ DESTINATION ${APPS}/locked)
file(WRITE ${APPS}/locked/requirements.lock "# uv export\r\nidna>=3.7 \\\r\n    --hash=sha256:946d195a0d259cbba61165e88e65941f16e9b36ea6ddb97f00452bae8b1287d3\r\n")
set(LEDGER -DKESTROVA_APP_ID=ledger-desk -DKESTROVA_APP_NAME=账本 -DKESTROVA_APP_MODULE=ledger_desk)
set(FIELDS "a version holds up to four numbers of 0 to 65535, e.g. 1.2.3 or 0.4.2-beta1")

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
  ARGS -DKESTROVA_APP_ID=no-such-app -DKESTROVA_APP_NAME=Nothing -DKESTROVA_APP_MODULE=nothing
       -DKESTROVA_APP_SOURCE=${SOURCE_DIR}/sample/apps/no-such-app
  EXPECT "The application folder \"${SOURCE_DIR}/sample/apps/no-such-app\" holds no pyproject.toml: give your application's folder with -DKESTROVA_APP_SOURCE=<folder>")
run(module_not_found
  ARGS -DKESTROVA_APP_ID=ledger-desk -DKESTROVA_APP_NAME=账本 -DKESTROVA_APP_MODULE=ledger_dsk -DKESTROVA_APP_SOURCE=${APPS}/ledger
  EXPECT "KESTROVA_APP_MODULE: the application folder ${APPS}/ledger holds no module ledger_dsk (ledger_dsk/__init__.py or ledger_dsk.py, nor under src/); the closest package there is ledger_desk."
         "-DKESTROVA_APP_MODULE_CHECK=OFF skips this check for layouts it cannot see, such as namespace packages or generated code.")
run(dotted_module_not_found
  ARGS -DKESTROVA_APP_ID=ledger-desk -DKESTROVA_APP_NAME=账本 -DKESTROVA_APP_MODULE=ledger_desk.cli -DKESTROVA_APP_SOURCE=${APPS}/ledger
  EXPECT "holds no module ledger_desk.cli (ledger_desk/cli/__init__.py or ledger_desk/cli.py, nor under src/); the closest package there is ledger_desk.")
run(package_without_main
  ARGS ${LEDGER} -DKESTROVA_APP_SOURCE=${APPS}/no-main
  EXPECT "KESTROVA_APP_MODULE: the package ledger_desk (src/ledger_desk/) has no __main__.py, so `python -m ledger_desk` cannot run it: add src/ledger_desk/__main__.py.")
run(source_without_identity
  ARGS -DKESTROVA_APP_SOURCE=${APPS}/ledger
  EXPECT "Your application is given in part (KESTROVA_APP_SOURCE): the launcher would run the sample's values over it. Add -DKESTROVA_APP_ID=<identifier> -DKESTROVA_APP_NAME=<display name> -DKESTROVA_APP_MODULE=<module>")
run(identity_without_source
  ARGS ${LEDGER}
  EXPECT "Your application is given in part (KESTROVA_APP_ID, KESTROVA_APP_NAME, KESTROVA_APP_MODULE): the launcher would run the sample's values over it. Add -DKESTROVA_APP_SOURCE=<application folder>")
run(five_numbers
  ARGS ${LEDGER} -DKESTROVA_APP_SOURCE=${APPS}/five
  EXPECT "The application's version (VERSION) \"1.2.3.4.5\" has 5 numbers: ${FIELDS}")
run(number_above_65535
  ARGS ${LEDGER} -DKESTROVA_APP_SOURCE=${APPS}/big
  EXPECT "The application's version (VERSION) \"1.70000.0\" has the number 70000, above 65535: ${FIELDS}")
run(file_version_above_65535
  ARGS -DKESTROVA_FILE_VERSION=70000.0.0.0
  EXPECT "KESTROVA_FILE_VERSION \"70000.0.0.0\" has the number 70000, above 65535: ${FIELDS}")
run(lock_refused
  ARGS ${LEDGER} -DKESTROVA_APP_SOURCE=${APPS}/locked
  EXPECT "CMake Error at cmake/application.cmake"
         "${APPS}/locked/requirements.lock:2: idna is not pinned with == or ===: uv pip sync --require-hashes installs exact versions only")
run(lock_required
  ARGS ${LEDGER} -DKESTROVA_APP_SOURCE=${APPS}/ledger -DKESTROVA_REQUIRE_LOCK=ON
  EXPECT "KESTROVA_REQUIRE_LOCK is ON and the application folder ${APPS}/ledger holds no requirements.lock: write it with `uv pip compile pyproject.toml --universal --generate-hashes -o requirements.lock`")
run(manifest_company
  ARGS "-DKESTROVA_MANIFEST_COMPANY=Ledger Works"
  EXPECT "KESTROVA_MANIFEST_COMPANY \"Ledger Works\" holds characters other than ASCII letters and digits, which the manifest identity cannot carry")
run(icon_not_an_icon
  ARGS -DKESTROVA_ICON=${SOURCE_DIR}/res/Quorrel.manifest
  EXPECT "KESTROVA_ICON \"${SOURCE_DIR}/res/Quorrel.manifest\" is not an icon file (.ico): it does not start as one")
run(company_mirror_in_part
  ARGS -DKESTROVA_MIRROR_INDEX=https://nexus.internal/repository/pypi/simple/
  EXPECT "CMake Error at cmake/company_mirror.cmake"
         "The company's mirror set is given in part (KESTROVA_MIRROR_INDEX): add KESTROVA_MIRROR_UV_BASES, KESTROVA_MIRROR_PYTHON; a set needs the uv download bases, the PyPI index and the Python install mirror.")
run(company_mirror_unusable
  ARGS -DKESTROVA_MIRROR_UV_BASES=https://bot:t0ken@nexus.internal/r/uv
       -DKESTROVA_MIRROR_INDEX=https://nexus.internal/r/simple/ -DKESTROVA_MIRROR_PYTHON=ftp://nexus.internal/r/py
       "-DKESTROVA_MIRROR_LABEL=a\"b"
  EXPECT "The company's mirror set cannot be used:"
         "KESTROVA_MIRROR_UV_BASES carries user info (name or password before '@'): a credential compiled into the exe is a password every copy gives away; put it in the [mirror] table of kestrova.config.toml beside the exe instead"
         "KESTROVA_MIRROR_PYTHON \"ftp://nexus.internal/r/py\" is not an http:// or https:// URL"
         "KESTROVA_MIRROR_LABEL \"a\"b\" holds a quote, a backslash, a semicolon, a dollar sign or a control character")

# A build folder keeps its application: configured for ledger-desk, then
# asked for the sample, it stops and names both. Its uv.lock without a
# requirements.lock gets the one hint.
set(kept ${SCRATCH}/kept)
file(REMOVE_RECURSE ${kept})
file(WRITE ${APPS}/ledger/uv.lock "version = 1\n")
configure(${kept} code said ${LEDGER} -DKESTROVA_APP_SOURCE=${APPS}/ledger)
if(NOT code EQUAL 0)
  message(SEND_ERROR "kept: the first configure failed:\n${said}")
endif()
expect_said(kept "${said}" "identifier ledger-desk" "display name 账本" "module ledger_desk"
            "source folder ${APPS}/ledger" "product version 0.4.2 (pyproject.toml)" "output folder ${kept}/dist"
            "shipped 5 files" "left out nothing"
            "Hint: ${APPS}/ledger holds uv.lock but no requirements.lock, so users' machines resolve versions afresh: `uv export --format requirements.txt --no-emit-project -o requirements.lock` writes one that installs the same files from either edition, checked by hash")
run(another_identity DIR ${kept}
  ARGS -DKESTROVA_APP_ID=quorrel -DKESTROVA_APP_NAME=Quorrel -DKESTROVA_APP_MODULE=quorrel_app -DKESTROVA_APP_SOURCE=
  EXPECT "The build folder ${kept} builds ledger-desk (\"账本\", python -m ledger_desk); it cannot also build quorrel (\"Quorrel\", python -m quorrel_app). Give this application a build folder of its own (-B <folder>), or configure this one with its own values again.")
file(REMOVE_RECURSE ${kept} ${APPS})
