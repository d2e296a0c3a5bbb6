vrk_test(help_and_files_test
  SOURCES wildcard_test.cpp help_viewer_test.cpp file_chooser_test.cpp
  LIBS vrk_screen vrk_test_support)
vrk_test(help_compiler_test
  SOURCES help_compiler_test.cpp
  LIBS vrk_help_source)
# The test reads the help file built next to the programs.
add_dependencies(help_compiler_test vrkacad_help)
target_compile_definitions(help_compiler_test PRIVATE VRK_HELP_FILE="${PROJECT_BINARY_DIR}/bin/vrkacad.hlp")
