# One whole export of vrkacad without a terminal, timed.
add_executable(export_result ${CMAKE_CURRENT_LIST_DIR}/export_result.cpp)
target_link_libraries(export_result PRIVATE vrk_shell)
