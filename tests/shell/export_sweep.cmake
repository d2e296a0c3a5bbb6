# Every drawing under refused writes and closes, into memory and through
# dispatch_export on the memory file system.
vrk_test(export_sweep_test
  SOURCES export_sweep_test.cpp
  LIBS vrk_shell vrk_blockmap vrk_contour vrk_profile vrk_test_support)
