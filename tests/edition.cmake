kestrova_add_test(edition_resolution_wine
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/edition_resolution_wine.cpp)
kestrova_add_test(probe_wine
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/probe_wine.cpp)
