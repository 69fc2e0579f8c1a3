# KESTROVA_WINDOWED_FAILURE_NOTICE: the windowed application's output goes to
# a file in the data directory, and a non-zero exit code shows its end in a
# message box. Off by default: kestrova_core's launch step knows nothing of
# it, so a launcher without it has the same bytes and imports as before.
#
# The launch step compiled with the notice, as objects: a launcher (or test)
# that links them takes its launch step from here, and the core's stays out
# of the link. user32 is delay-loaded: only a start that shows a box loads it.
add_library(kestrova_failure_notice OBJECT ${CMAKE_SOURCE_DIR}/src/bootstrap/gui_launch.cpp)
target_compile_definitions(kestrova_failure_notice PRIVATE KESTROVA_WINDOWED_FAILURE_NOTICE)
target_link_libraries(kestrova_failure_notice PUBLIC kestrova_core ${KESTROVA_USER32_DELAY_LIB})

# kestrova_windowed_failure_notice(<launcher target>): its entry point also
# shows the launcher's own failure report in a box when it was alone on its
# console.
function(kestrova_windowed_failure_notice target)
  target_link_libraries(${target} PRIVATE kestrova_failure_notice)
  target_compile_definitions(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:KESTROVA_WINDOWED_FAILURE_NOTICE>)
endfunction()
