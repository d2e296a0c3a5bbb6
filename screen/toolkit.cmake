# The text screen toolkit: cells, windows and boxes, keys, the field editor,
# the key tables and the scripted console of tests.  The code page and the
# critical-error hook are shared with the command-line programs.
target_sources(vrk_screen_text PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/code_page_866.cpp
  ${CMAKE_CURRENT_LIST_DIR}/critical_error.cpp)
target_sources(vrk_screen PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/screen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keyboard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/form_field.cpp
  ${CMAKE_CURRENT_LIST_DIR}/key_mapping.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scripted_console.cpp)
