# The configure check of an application's requirements.lock, as one table.
add_test(NAME lock_check.table COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/lock_check_test.py)
