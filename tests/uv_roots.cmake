# The table of the roots uv carries against its generation script and the test CA.
add_test(NAME uv_roots.table COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/uv_roots_table_test.py)
