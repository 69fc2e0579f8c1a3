kestrova_add_test(data_folder_wine SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/data_folder_wine.cpp)
