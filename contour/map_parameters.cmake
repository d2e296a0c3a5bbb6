target_sources(vrk_map_forms PRIVATE ${CMAKE_CURRENT_LIST_DIR}/map_parameters.cpp)
