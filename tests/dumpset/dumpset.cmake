vrk_test(dumpset_test
  SOURCES export_text_test.cpp export_table_test.cpp dumpset_program_test.cpp
  LIBS vrk_dumpset vrk_test_support)
add_dependencies(dumpset_test dumpset)
# The program's own path, for the test that runs it as a process.
target_compile_definitions(dumpset_test PRIVATE VRK_DUMPSET_PROGRAM="$<TARGET_FILE:dumpset>")
# The built program run as a process: its failure lines, its files, and
# strace faults in its system calls.
vrk_test(dumpset_process_test
  SOURCES dumpset_process_test.cpp
  LIBS vrk_test_support)
add_dependencies(dumpset_process_test dumpset)
