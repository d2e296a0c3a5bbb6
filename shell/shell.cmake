# The entry and export loop of vrkacad, the file selection, the output
# target window and the export table; the program itself.
target_sources(vrk_shell PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/output_target.cpp
  ${CMAKE_CURRENT_LIST_DIR}/result_selection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/export_loop.cpp
  ${CMAKE_CURRENT_LIST_DIR}/export_table.cpp)
target_link_libraries(vrk_shell PUBLIC vrk_map_forms vrk_blockmap vrk_profile vrk_contour)

add_executable(vrkacad ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(vrkacad PRIVATE vrk_shell vrk_terminal)
target_compile_options(vrkacad PRIVATE -fno-exceptions)
if(TARGET vrkacad_help)
  add_dependencies(vrkacad vrkacad_help)
endif()
