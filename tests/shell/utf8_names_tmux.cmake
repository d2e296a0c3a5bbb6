# The real program in a real (tmux) terminal, in a directory of UTF-8 names
# and a model data file in small letters.
add_test(NAME shell_utf8_names_tmux
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/utf8_names_tmux.sh $<TARGET_FILE:vrkacad> ${PROJECT_SOURCE_DIR}/samples/demo)
set_tests_properties(shell_utf8_names_tmux PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 60)
