# D: is the install drive, G: the other drive of the shared-location cases.
kestrova_add_test(directories_wine
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/directories_wine.cpp
  LOCKS drive_D drive_G)
