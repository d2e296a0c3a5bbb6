# The in-memory file system of the fuzzers and the failure sweeps.
target_sources(vrk_test_support PRIVATE
  ${PROJECT_SOURCE_DIR}/tests/support/memory_file_system.cpp)
vrk_test(memory_file_system_test
  SOURCES memory_file_system_test.cpp
  LIBS vrk_screen_text vrk_test_support)
