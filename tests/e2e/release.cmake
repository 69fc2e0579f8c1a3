# The shipped launcher as built here (release preset flags): its PE headers,
# signing it, the release archive.
kestrova_add_e2e(test_release_exe.py)
kestrova_add_e2e(test_signing.py)
kestrova_add_e2e(test_release_archive.py)
kestrova_add_e2e(test_icon.py)
set_property(TEST e2e.test_release_exe e2e.test_signing APPEND PROPERTY
  ENVIRONMENT "KESTROVA_RELEASE_EXE=$<TARGET_FILE:Quorrel>")
# Two whole release builds of this tree, compared byte for byte; the signed
# release build then reuses the first of them. They take every core, so
# nothing else runs beside them (Wine tests would crawl).
add_test(NAME release.reproducible
         COMMAND sh ${CMAKE_SOURCE_DIR}/scripts/testing/check-reproducible.sh ${CMAKE_BINARY_DIR}/reproducible)
set_tests_properties(release.reproducible PROPERTIES TIMEOUT 1800 RUN_SERIAL TRUE FIXTURES_SETUP release_trees)
kestrova_add_e2e(test_signed_release.py TIMEOUT 600)
# A team's application built in a folder of its own inside that tree: a whole
# build again, so it too runs alone.
kestrova_add_e2e(test_own_release.py TIMEOUT 1800)
set_tests_properties(e2e.test_signed_release e2e.test_own_release PROPERTIES FIXTURES_REQUIRED release_trees)
set_tests_properties(e2e.test_own_release PROPERTIES RUN_SERIAL TRUE)
