vrk_test(dumpset_test
  SOURCES export_text_test.cpp export_table_test.cpp dumpset_program_test.cpp
  LIBS vrk_dumpset vrk_test_support)
add_dependencies(dumpset_test dumpset)
# The program's own path, for the test that runs it as a process.
target_compile_definitions(dumpset_test PRIVATE VRK_DUMPSET_PROGRAM="$<TARGET_FILE:dumpset>")
