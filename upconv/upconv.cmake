target_sources(vrk_upconv PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/file_names.cpp
  ${CMAKE_CURRENT_LIST_DIR}/model_conversion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/side_files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/program.cpp)

add_executable(upconv ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(upconv PRIVATE vrk_upconv)
target_compile_options(upconv PRIVATE -fno-exceptions)
