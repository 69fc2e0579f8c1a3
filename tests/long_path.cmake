# The platform calls on paths longer than MAX_PATH, in the build tree.
kestrova_add_test(long_path_wine
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/long_path_wine.cpp
  DEPENDS python_standin)
