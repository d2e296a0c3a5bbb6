target_sources(vrk_blockmap PRIVATE ${CMAKE_CURRENT_LIST_DIR}/grid_result.cpp)
