# The layering check itself: it names an upward include and a cycle.
add_test(NAME layers.check COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/layers_check_test.py)
