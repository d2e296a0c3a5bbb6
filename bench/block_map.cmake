add_executable(block_map_bench ${CMAKE_CURRENT_LIST_DIR}/block_map_bench.cpp)
target_link_libraries(block_map_bench PRIVATE vrk_blockmap vrk_screen vrk_test_support benchmark::benchmark)
