# Block maps under refused writes, group after group (the memory file system
# keeps the sweep fast).
vrk_test(block_map_sweep_test
  SOURCES block_map_sweep_test.cpp
  LIBS vrk_blockmap vrk_screen vrk_test_support)
