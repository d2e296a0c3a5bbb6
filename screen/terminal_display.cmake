# How the terminal shows the cells: colours on 16, 8 or no colours, the
# colour pairs given out on demand, the message of a too small terminal.
target_sources(vrk_screen PRIVATE ${CMAKE_CURRENT_LIST_DIR}/terminal_display.cpp)
