# KESTROVA_WINDOWED_FAILURE_NOTICE: the windowed application's output goes to
# a file in the data directory, and a non-zero exit code shows its end in a
# message box. Off by default.
#
# The notice is a part the launch step is handed (bootstrap/launcher_parts):
# a launcher with it starts from main_with_notice.cpp, which hands
# kWindowedFailureNotice down; every other unit is the core's, compiled once.
# A launcher without it never names the notice, so none of its code or
# imports reach that exe. user32 is delay-loaded: only a start that shows a
# box loads it.
add_library(kestrova_failure_notice INTERFACE)
target_link_libraries(kestrova_failure_notice INTERFACE kestrova_core ${KESTROVA_USER32_DELAY_LIB})

# kestrova_windowed_failure_notice(<launcher target>): its entry point also
# shows the launcher's own failure report in a box when it was alone on its
# console.
function(kestrova_windowed_failure_notice target)
  get_target_property(sources ${target} SOURCES)
  list(TRANSFORM sources REPLACE "/src/bootstrap/main\\.cpp$" "/src/bootstrap/main_with_notice.cpp")
  set_property(TARGET ${target} PROPERTY SOURCES ${sources})
  target_link_libraries(${target} PRIVATE kestrova_failure_notice)
endfunction()
