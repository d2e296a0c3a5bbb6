vrk_test(export_shell_test
  SOURCES export_shell_test.cpp
  LIBS vrk_shell vrk_test_support)
target_sources(vrk_test_support PRIVATE
  ${PROJECT_SOURCE_DIR}/tests/support/model_file_writer.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/ezdxf_reader.cpp)
# The whole runs show the help window of the finished drawing.
add_dependencies(export_shell_test vrkacad_help)
