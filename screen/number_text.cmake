target_sources(vrk_screen_text PRIVATE ${CMAKE_CURRENT_LIST_DIR}/number_text.cpp)
