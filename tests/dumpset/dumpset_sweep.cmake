# dumpset with each file operation refused in turn, on the memory file system.
vrk_test(dumpset_sweep_test
  SOURCES dumpset_sweep_test.cpp
  LIBS vrk_dumpset vrk_test_support)
