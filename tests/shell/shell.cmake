vrk_test(export_shell_test
  SOURCES export_shell_test.cpp
  LIBS vrk_shell vrk_test_support)
target_sources(vrk_test_support PRIVATE
  ${PROJECT_SOURCE_DIR}/tests/support/model_file_writer.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/ezdxf_reader.cpp)
# The whole runs show the help window of the finished drawing.
add_dependencies(export_shell_test vrkacad_help)
# The real program in a real (tmux) terminal.
add_test(NAME shell_vrkacad_tmux
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/vrkacad_tmux.sh $<TARGET_FILE:vrkacad> ${PROJECT_SOURCE_DIR}/samples/demo)
set_tests_properties(shell_vrkacad_tmux PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 60)
# The real program ended by signals in a real (tmux) terminal.
add_test(NAME shell_vrkacad_signals_tmux
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/vrkacad_signals_tmux.sh $<TARGET_FILE:vrkacad> ${PROJECT_SOURCE_DIR}/samples/demo)
set_tests_properties(shell_vrkacad_signals_tmux PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
