target_sources(vrk_dumpset PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/dumpset.cpp
  ${CMAKE_CURRENT_LIST_DIR}/export_source.cpp
  ${CMAKE_CURRENT_LIST_DIR}/export_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/export_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/replacing_output.cpp)
add_executable(dumpset ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(dumpset PRIVATE vrk_dumpset)
target_compile_options(dumpset PRIVATE -fno-exceptions)
