target_sources(vrk_blockmap PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/map_prologue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/map_sheet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/data_points.cpp
  ${CMAKE_CURRENT_LIST_DIR}/block_map.cpp)
