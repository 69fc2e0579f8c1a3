# D: is the install drive, G: the other drive of the shared-location cases.
kestrova_add_test(directories_wine
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/directories_wine.cpp ${CMAKE_CURRENT_SOURCE_DIR}/support/scoped_env.cpp
  LOCKS drive_D drive_G)
