# Real process starts under Wine, against the stand-ins.
kestrova_add_test(child_process_wine
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/child_process_wine.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/standins/standin_record.cpp
  DEPENDS python_standin uv_standin runwith)
