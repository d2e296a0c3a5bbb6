add_executable(group_writer_bench ${CMAKE_CURRENT_LIST_DIR}/group_writer_bench.cpp)
target_link_libraries(group_writer_bench PRIVATE vrk_dxf benchmark::benchmark)
