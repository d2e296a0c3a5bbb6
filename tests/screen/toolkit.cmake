vrk_test(screen_toolkit_test
  SOURCES toolkit_test.cpp form_field_test.cpp key_mapping_test.cpp terminal_display_test.cpp
  LIBS vrk_screen vrk_test_support)
# The terminal console in a real (tmux) terminal.
add_test(NAME screen_keytest_tmux COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/keytest_tmux.sh $<TARGET_FILE:keytest>)
set_tests_properties(screen_keytest_tmux PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 60)
