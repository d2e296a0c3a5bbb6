add_executable(number_text_bench ${CMAKE_CURRENT_LIST_DIR}/number_text_bench.cpp)
target_link_libraries(number_text_bench PRIVATE vrk_screen_text benchmark::benchmark)
