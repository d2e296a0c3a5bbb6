target_sources(vrk_test_support PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/model20_writer.cpp)
vrk_test(upconv_test
  SOURCES conversion_rules_test.cpp model_conversion_test.cpp side_files_test.cpp program_test.cpp
  LIBS vrk_upconv vrk_modeldata vrk_test_support)
target_compile_definitions(upconv_test PRIVATE UPCONV_TEST_BIN_DIR="${PROJECT_BINARY_DIR}/bin")
# One test runs the built programs as processes.
add_dependencies(upconv_test upconv)
if(TARGET dumpset)
  add_dependencies(upconv_test dumpset)
endif()
# The built program run as a process: its failure lines, its files, and
# strace faults in its system calls.
vrk_test(upconv_process_test
  SOURCES upconv_process_test.cpp
  LIBS vrk_test_support)
add_dependencies(upconv_process_test upconv)
