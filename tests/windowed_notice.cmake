# The windowed failure notice: a loopback launcher and a test program built
# with it. Every other launcher and test here is built without it.
kestrova_add_launcher(QuorrelNotice ${KESTROVA_LOOPBACK_CATALOGUE} ${KESTROVA_TEST_APP})
kestrova_windowed_failure_notice(QuorrelNotice)

kestrova_add_test(windowed_notice_wine SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/windowed_notice_wine.cpp
  DEPENDS python_standin pythonw_standin)
target_link_libraries(windowed_notice_wine PRIVATE kestrova_failure_notice)
