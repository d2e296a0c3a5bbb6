# The terminal test program (the tmux test in tests/screen drives it).
add_executable(keytest ${CMAKE_CURRENT_LIST_DIR}/keytest.cpp)
target_link_libraries(keytest PRIVATE vrk_terminal)
