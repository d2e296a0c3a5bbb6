# Block maps of grids without rows or columns, on the memory file system.
vrk_test(block_map_sweep_test
  SOURCES block_map_sweep_test.cpp
  LIBS vrk_blockmap vrk_screen vrk_test_support)
