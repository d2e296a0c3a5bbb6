target_sources(vrk_dxf PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/byte_sink.cpp
  ${CMAKE_CURRENT_LIST_DIR}/group_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/primitives.cpp
  ${CMAKE_CURRENT_LIST_DIR}/profile_prologue.cpp)
