vrk_test(grid_result_test
  SOURCES grid_result_test.cpp
  LIBS vrk_blockmap vrk_test_support)
